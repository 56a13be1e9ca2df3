#include "gui/controls/GradientButton.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

#include "gui/controls/ControlFonts.h"

namespace {

struct GradientColours {
    QColor top;
    QColor bottom;
};

const QColor kOuterRing(238, 238, 238);
const QColor kInnerRingEnabled(3, 51, 90);
const QColor kInnerRingDisabled(231, 155, 0);

}  // namespace

GradientButton::GradientButton(QWidget* parent)
    : CTxHoverButton(parent), m_font(MakeFont(15, 700)) {}

void GradientButton::Create(const QString& caption, const QRect& rect, QWidget* parent,
                            bool alignRight) {
    setParent(parent);
    m_text = caption;
    m_font = MakeFont(15, 700);
    // Measured in the caption's own face so that the widened button really holds it.
    const int textWidth = QFontMetrics(m_font).horizontalAdvance(caption);
    setGeometry(WidenedRect(rect, textWidth, alignRight));
    show();
}

QRect GradientButton::WidenedRect(const QRect& rect, int textWidth, bool alignRight) {
    if (rect.width() >= textWidth + 20) {
        return rect;
    }
    const int width = std::max(80, textWidth + 20);
    QRect widened = rect;
    if (alignRight) {
        widened.setLeft(rect.left() + rect.width() - width);
    } else {
        widened.setWidth(width);
    }
    return widened;
}

void GradientButton::SetText(const QString& text) {
    m_text = text;
    setAccessibleName(text);
    update();
}

void GradientButton::SetFont(int pixelHeight, const QString& face, int weight) {
    m_font = MakeFont(pixelHeight, face, weight);
    update();
}

QSize GradientButton::sizeHint() const {
    return {std::max(80, QFontMetrics(m_font).horizontalAdvance(m_text) + 20), 32};
}

void GradientButton::paintEvent(QPaintEvent*) {
    GradientColours colours;
    if (isDown()) {
        colours = {QColor(225, 181, 81), QColor(220, 124, 0)};
    } else if (IsHover()) {
        colours = {QColor(10, 175, 243), QColor(19, 139, 238)};
    } else if (IsEnabledLook()) {
        colours = {QColor(10, 115, 159), QColor(10, 90, 156)};
    } else {
        colours = {QColor(193, 193, 193), QColor(149, 149, 150)};
    }

    QPainter painter(this);
    const QRect r = rect();
    painter.setBrush(Qt::white);
    for (int ring = 0; ring < 6; ++ring) {
        painter.setPen(ring < 3 ? kOuterRing
                                : (IsEnabledLook() ? kInnerRingEnabled : kInnerRingDisabled));
        const QRect edge = r.adjusted(ring, ring, -ring, -ring);
        painter.drawRect(edge.adjusted(0, 0, -1, -1));
    }

    const QRect inner = r.adjusted(5, 5, -5, -5);
    QLinearGradient gradient(inner.topLeft(), inner.bottomLeft());
    gradient.setColorAt(0, colours.top);
    gradient.setColorAt(1, colours.bottom);
    painter.fillRect(inner, gradient);

    if (hasFocus()) {
        // The keyboard's place: a dotted ring inside the gradient, as classic buttons show it.
        painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(inner.adjusted(2, 2, -3, -3));
    }

    painter.setPen(Qt::white);
    painter.setFont(m_font);
    painter.drawText(r.translated(0, 3), Qt::AlignCenter | Qt::TextSingleLine, m_text);
}
