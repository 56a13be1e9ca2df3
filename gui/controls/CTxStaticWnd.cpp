#include "gui/controls/CTxStaticWnd.h"

#include <QFontMetrics>
#include <QPainter>

#include "gui/controls/ControlFonts.h"

CTxStaticWnd::CTxStaticWnd(QWidget* parent) : QWidget(parent), m_font(font()) {}

void CTxStaticWnd::Create(const QString& text, const QRect& rect, QWidget* parent) {
    setParent(parent);
    m_text = text;
    setGeometry(rect);
    show();
}

void CTxStaticWnd::SetTextFont(int pixelHeight, const QString& face, int weight,
                               const QColor& textColour, const QColor& background) {
    m_font = MakeFont(pixelHeight, face, weight);
    m_textColour = m_savedTextColour = textColour;
    m_background = background;
    update();
}

void CTxStaticWnd::SetText(const QString& text) {
    m_text = text;
    setAccessibleName(text);
    update();
}

void CTxStaticWnd::SetElideMode(Qt::TextElideMode mode) {
    m_elide = mode;
    update();
}

QString CTxStaticWnd::ShownText() const {
    if (m_elide == Qt::ElideNone) {
        return m_text;
    }
    return QFontMetrics(m_font).elidedText(m_text, m_elide, width());
}

void CTxStaticWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_rect = rect();
    painter.setFont(m_font);
    painter.setPen(m_textColour);
    if (m_elide != Qt::ElideNone) {
        painter.drawText(m_rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, ShownText());
        return;
    }
    painter.drawText(m_rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_text);
}
