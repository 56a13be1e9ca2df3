#include "gui/controls/CTxButton.h"

#include <QPainter>

#include "gui/controls/Pictures.h"

namespace {

// A one-pixel raised or sunken edge: top and left in one colour, bottom and right in the other.
void Draw3dRect(QPainter& painter, const QRect& r, const QColor& topLeft,
                const QColor& bottomRight) {
    painter.setPen(topLeft);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
}

}  // namespace

CTxButton::CTxButton(QWidget* parent) : CTxHoverButton(parent) {
    // Reached by Tab, not taken by a click: clicking the banner leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    resize(72, 75);
}

void CTxButton::CreateImage(int x, int y, QWidget* parent, int bitmapId) {
    setParent(parent);
    m_bitmapId = bitmapId;
    m_picture = LoadPicture(bitmapId).convertToFormat(QImage::Format_ARGB32);
    m_greyPicture = GreyDisabledPicture(m_picture);
    setGeometry(x, y, 72, 75);
    show();
}

QImage CTxButton::GreyDisabledPicture(const QImage& picture) {
    if (picture.isNull()) {
        return picture;
    }
    QImage grey = picture.convertToFormat(QImage::Format_ARGB32);
    const QRgb corner = grey.pixel(0, 0);
    for (int y = 0; y < grey.height(); ++y) {
        for (int x = 0; x < grey.width(); ++x) {
            const QRgb pixel = grey.pixel(x, y);
            if (pixel == corner) {
                continue;
            }
            const int g = static_cast<int>(0.3 * qRed(pixel) + 0.59 * qGreen(pixel) +
                                           0.11 * qBlue(pixel) + 0.5);
            grey.setPixel(x, y, qRgba(g, g, g, qAlpha(pixel)));
        }
    }
    return grey;
}

void CTxButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    if (!IsEnabledLook()) {
        painter.drawImage(0, 0, m_greyPicture);
        return;
    }
    painter.drawImage(0, 0, m_picture);
    if (hasFocus()) {
        QPen dotted(palette().color(QPalette::Highlight), 1, Qt::DotLine);
        painter.setPen(dotted);
        painter.drawRect(r.adjusted(2, 2, -2, -2));
    }
    if (isDown()) {
        Draw3dRect(painter, r, palette().color(QPalette::Light), palette().color(QPalette::Mid));
    } else if (IsHover()) {
        Draw3dRect(painter, r, palette().color(QPalette::Shadow),
                   palette().color(QPalette::Button));
    }
}
