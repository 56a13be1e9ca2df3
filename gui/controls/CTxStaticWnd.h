#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

// Static text drawn on whatever lies behind it: aligned to the top left, broken at word
// boundaries and at line breaks, clipped at the bottom. Pages construct it with a parent and
// place it, or use Create with a rectangle.
class CTxStaticWnd : public QWidget {
    Q_OBJECT

public:
    explicit CTxStaticWnd(QWidget* parent = nullptr);

    void Create(const QString& text, const QRect& rect, QWidget* parent);
    // The background colour is accepted for callers' sake; the text never paints one.
    void SetTextFont(int pixelHeight, const QString& face, int weight, const QColor& textColour,
                     const QColor& background = QColor());
    void SetText(const QString& text);
    // Anything but Qt::ElideNone shows the text on one line, shortened with an ellipsis where
    // it does not fit (a long path keeps its file name with Qt::ElideMiddle).
    void SetElideMode(Qt::TextElideMode mode);
    // The line an eliding text shows at its present width; the text itself otherwise.
    [[nodiscard]] QString ShownText() const;

    [[nodiscard]] QString Text() const { return m_text; }
    [[nodiscard]] QColor TextColour() const { return m_textColour; }
    [[nodiscard]] const QFont& TextFont() const { return m_font; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QFont m_font;
    QRect m_rect;
    QColor m_textColour = Qt::black;
    QColor m_savedTextColour = Qt::black;
    QColor m_background;
    Qt::TextElideMode m_elide = Qt::ElideNone;
};
