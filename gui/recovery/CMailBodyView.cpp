#include "gui/recovery/CMailBodyView.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <memory>

#include "engine/mime/PlainTextHtml.h"
#include "gui/recovery/RemoteContentBar.h"

QVariant CMailDocument::loadResource(int type, const QUrl& name) {
    if (type != QTextDocument::ImageResource) {
        return {};
    }
    if (m_resolver && name.scheme().compare("cid", Qt::CaseInsensitive) == 0) {
        std::string bytes;
        const QByteArray cid = QByteArray::fromPercentEncoding(name.path().toUtf8());
        QImage image;
        if (m_resolver(std::string_view(cid.constData(), static_cast<size_t>(cid.size())), bytes) &&
            image.loadFromData(
                QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())))) {
            return image;
        }
    }
    // Never an empty answer: for an image the document gets nothing for, Qt's image handler
    // would read the name from the disk itself.
    QImage blank(1, 1, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    return blank;
}

CMailBodyView::CMailBodyView(QWidget* parent)
    : QTextBrowser(parent),
      m_document(new CMailDocument(this)),
      m_remoteBar(new RemoteContentBar(this)) {
    setObjectName("mailBodyView");
    setDocument(m_document);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    connect(this, qOverload<const QUrl&>(&QTextBrowser::highlighted), this,
            &CMailBodyView::ShowLinkTarget);
    // Key presses and right clicks never reach the browser, whichever of its windows has them:
    // the pane acts on the few keys it knows itself.
    installEventFilter(this);
    viewport()->installEventFilter(this);
    connect(m_remoteBar, &RemoteContentBar::heightChanged, this, &CMailBodyView::PlaceRemoteBar);
    // The scroll bar runs the whole height beside the bar: the bar stops where it starts.
    connect(verticalScrollBar(), &QAbstractSlider::rangeChanged, this,
            &CMailBodyView::PlaceRemoteBar);
}

void CMailBodyView::SetRemoteAddresses(const QStringList& addresses) {
    m_remoteBar->SetAddresses(addresses);
}

void CMailBodyView::resizeEvent(QResizeEvent* event) {
    QTextBrowser::resizeEvent(event);
    PlaceRemoteBar();
}

void CMailBodyView::PlaceRemoteBar() {
    // Above the text, inside the frame: the text starts below it and scrolls beneath nothing.
    const int frame = frameWidth();
    const int height = m_remoteBar->isHidden() ? 0 : m_remoteBar->sizeHint().height();
    setViewportMargins(0, height, 0, 0);
    const QScrollBar* bar = verticalScrollBar();
    const int scroll = bar->isVisibleTo(this) ? bar->width() : 0;
    m_remoteBar->setGeometry(frame, frame, std::max(0, width() - 2 * frame - scroll), height);
}

std::optional<QString> CMailBodyView::PlainToHtml(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    if (static_cast<size_t>(utf8.size()) >= kPlainTextLimit) {
        return std::nullopt;
    }
    // The engine's conversion, the one its forwarded blocks use: escaped first, so that plain
    // text which looks like markup shows as the text it is; a break for every line end (CR LF
    // or LF alone); runs of blanks, indents and tabs kept.
    return QString::fromStdString(
        PlainTextToHtml(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size()))));
}

void CMailBodyView::ShowBody(const QString& text, bool isHtml,
                             CMailDocument::CidResolver resolver) {
    if (isHtml) {
        m_pendingHtml = text;
    } else {
        std::optional<QString> html = PlainToHtml(text);
        if (!html) {
            return;
        }
        m_pendingHtml = *std::move(html);
    }
    m_document->SetCidResolver(std::move(resolver));
    // Writing may run the event loop; a call arriving meanwhile only replaces the pending text.
    if (!m_showing) {
        m_showing = true;
        WritePendingHtml();
        m_showing = false;
    }
}

void CMailBodyView::WritePendingHtml() {
    if (!m_writing) {
        m_writing = true;
        const QString html = m_pendingHtml;
        WriteDocument(html);
        m_pendingHtml.clear();
    }
    m_writing = false;
}

void CMailBodyView::WriteDocument(const QString& html) {
    m_shownHtml = html;
    m_document->clear();
    m_document->setHtml(html);
}

void CMailBodyView::Clear() {
    m_remoteBar->SetAddresses({});
    m_document->SetCidResolver({});
    m_shownHtml.clear();
    m_document->clear();
}

bool CMailBodyView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ShortcutOverride: {
            // Copy and Select All belong to the pane even if the window has such shortcuts.
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll)) {
                key->accept();
                return true;
            }
            break;
        }
        case QEvent::KeyPress:
            HandleKey(*static_cast<QKeyEvent*>(event));
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // A right click keeps the selection for the menu's Copy.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
                return true;
            }
            break;
        case QEvent::ContextMenu: {
            const auto* request = static_cast<QContextMenuEvent*>(event);
            const QPoint at =
                watched == viewport() ? request->pos() : viewport()->mapFrom(this, request->pos());
            std::unique_ptr<QMenu> menu(MakeContextMenu(at));
            menu->exec(request->globalPos());
            return true;
        }
        default:
            break;
    }
    return QTextBrowser::eventFilter(watched, event);
}

void CMailBodyView::HandleKey(const QKeyEvent& key) {
    if (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) {
        QWidget::focusNextPrevChild(key.key() == Qt::Key_Tab);  // not from link to link
        return;
    }
    if (key.matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (key.matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    switch (key.key()) {
        case Qt::Key_PageUp:
            bar->triggerAction(QAbstractSlider::SliderPageStepSub);
            break;
        case Qt::Key_PageDown:
        case Qt::Key_Space:
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            break;
        case Qt::Key_Up:
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
            break;
        case Qt::Key_Down:
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            break;
        case Qt::Key_Home:
            bar->triggerAction(QAbstractSlider::SliderToMinimum);
            break;
        case Qt::Key_End:
            bar->triggerAction(QAbstractSlider::SliderToMaximum);
            break;
        case Qt::Key_Left:
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
            break;
        case Qt::Key_Right:
            horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            break;
        default:
            break;
    }
}

QMenu* CMailBodyView::MakeContextMenu(const QPoint& pos) {
    auto* menu = new QMenu(this);
    menu->setObjectName("mailBodyMenu");
    QAction* copyText = menu->addAction("&Copy", this, &QTextEdit::copy);
    copyText->setShortcut(QKeySequence::Copy);
    copyText->setEnabled(textCursor().hasSelection());
    menu->addAction("Select &All", this, &QTextEdit::selectAll)
        ->setShortcut(QKeySequence::SelectAll);
    menu->addSeparator();
    // The address as the message has it, relative or not: nothing here resolves or opens it.
    const QString link = anchorAt(pos);
    QAction* copyLink = menu->addAction("Copy &Link Address", this,
                                        [link] { QGuiApplication::clipboard()->setText(link); });
    copyLink->setEnabled(!link.isEmpty());
    return menu;
}

void CMailBodyView::ShowLinkTarget(const QUrl& link) {
    const QString target = link.toDisplayString();
    viewport()->setToolTip(target);
    if (target.isEmpty()) {
        QToolTip::hideText();
    } else {
        QToolTip::showText(QCursor::pos(), target, viewport());
    }
}

QVariant CMailBodyView::loadResource(int, const QUrl&) {
    return {};
}
