#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

// A text that looks and acts like a web link: blue, purple once visited, red and underlined
// while the mouse is over it; a click opens the address with the desktop's default handler,
// then emits clicked.
class CShellOpen;

class CXHyperLink : public QWidget {
    Q_OBJECT

public:
    enum class Underline { Hover = -1, Never = 0, Always = 1 };

    explicit CXHyperLink(QWidget* parent = nullptr);

    // An empty text shows the address; an empty address takes the text.
    void SetURL(const QString& address);
    void SetText(const QString& text);
    void SetColours(const QColor& link, const QColor& visited, const QColor& hover,
                    const QColor& background = QColor());
    void SetUnderline(Underline mode);
    void SetVisited(bool visited);
    void SetAutoSize(bool fitToText);
    void SetOpenOnClick(bool open) { m_openOnClick = open; }
    // What opens the address on a click (it outlives the link); without one, the desktop's
    // handler.
    void SetOpener(CShellOpen* opener) { m_opener = opener; }
    // Alignment decides which edge stays put when the control fits itself to its text.
    void SetAlignment(Qt::Alignment alignment);

    [[nodiscard]] QString URL() const { return m_url; }
    [[nodiscard]] QString Text() const { return m_text; }
    [[nodiscard]] bool IsVisited() const { return m_visited; }
    [[nodiscard]] bool IsOverControl() const { return m_overControl; }
    [[nodiscard]] QColor CurrentColour() const;
    [[nodiscard]] bool IsUnderlined() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void FitToText();

    QColor m_linkColour{0, 0, 238};
    QColor m_visitedColour{85, 26, 139};
    QColor m_hoverColour{255, 0, 0};
    QColor m_background;
    bool m_overControl = false;
    bool m_visited = false;
    Underline m_underline = Underline::Hover;
    bool m_fitToText = true;
    QString m_url;
    QString m_text;
    bool m_openOnClick = true;
    CShellOpen* m_opener = nullptr;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    QFont m_normalFont;
    QFont m_underlineFont;
};
