#pragma once

#include <QTextBrowser>
#include <QTextDocument>

class QKeyEvent;
class QMenu;
class RemoteContentBar;

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The document of the body pane. It loads nothing by itself: no file, resource or network
// address is ever read. Only images named by "cid:" links are answered, from the message that
// is shown, through the resolver.
class CMailDocument final : public QTextDocument {
    Q_OBJECT

public:
    // The decoded bytes of the message part with that Content-ID; false when there is none.
    using CidResolver = std::function<bool(std::string_view cid, std::string& bytes)>;

    explicit CMailDocument(QObject* parent) : QTextDocument(parent) {}
    void SetCidResolver(CidResolver resolver) { m_resolver = std::move(resolver); }

protected:
    // Never calls the base: the base reads file:, qrc: and relative addresses itself. Images
    // that are not answered get a blank pixel.
    QVariant loadResource(int type, const QUrl& name) override;

private:
    CidResolver m_resolver;
};

// The body pane of the recovery page (object name "mailBodyView"): the previewed message's body
// as HTML, or its plain text turned into HTML. Its text can be selected and copied (Ctrl+C,
// Ctrl+A, the context menu); the page keys and arrows scroll it, Tab moves on to the next pane.
// It runs no script and follows no link: a link shows its target on hover, and the context menu
// copies it. Any other key is swallowed. Remote content the body refers to is never loaded; a
// bar above the text says how much was blocked and can list the addresses.
class CMailBodyView final : public QTextBrowser {
    Q_OBJECT

public:
    // Plain text of this many UTF-8 bytes or more is not shown.
    static constexpr size_t kPlainTextLimit = 2097152;

    explicit CMailBodyView(QWidget* parent = nullptr);

    // Replaces the whole page. Plain text is escaped, gets "<br>" before every line break and
    // keeps its spacing (PlainTextToHtml); plain text at the limit or above leaves the page as
    // it was. The resolver answers the cid:
    // images of this body; an empty one shows none.
    void ShowBody(const QString& text, bool isHtml, CMailDocument::CidResolver resolver = {});
    // Shows an empty page (and no remote-content bar).
    void Clear();
    // The remote addresses the shown body refers to, none of them loaded: the bar above the
    // text tells them, or is hidden for none.
    void SetRemoteAddresses(const QStringList& addresses);
    [[nodiscard]] RemoteContentBar* RemoteBar() const { return m_remoteBar; }

    // The HTML that plain text becomes, or nothing when it is too long to show.
    [[nodiscard]] static std::optional<QString> PlainToHtml(const QString& text);

    [[nodiscard]] QString ShownHtml() const { return m_shownHtml; }

    // The context menu for a right click at pos (viewport coordinates): Copy, Select All and
    // Copy Link Address, each enabled when it has something to act on. The caller owns it.
    [[nodiscard]] QMenu* MakeContextMenu(const QPoint& pos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The browser's own resource loading is closed as well.
    QVariant loadResource(int type, const QUrl& name) override;

private:
    // Scrolls, copies, selects all or moves on; other keys do nothing.
    void HandleKey(const QKeyEvent& key);
    void ShowLinkTarget(const QUrl& link);
    void PlaceRemoteBar();
    void WritePendingHtml();
    void WriteDocument(const QString& html);

    bool m_showing = false;
    bool m_writing = false;
    QString m_pendingHtml;
    QString m_shownHtml;
    CMailDocument* m_document;
    RemoteContentBar* m_remoteBar;
};
