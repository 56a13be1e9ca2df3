#include "gui/find/CSearchAnimation.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kFrameMilliseconds = 80;
const QColor kDotColour(3, 31, 105);

}  // namespace

CSearchAnimation::CSearchAnimation(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    m_timer.setInterval(kFrameMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_head = (m_head + 1) % kDots;
        update();
    });
}

void CSearchAnimation::Play() {
    m_timer.start();
}

void CSearchAnimation::Stop() {
    m_timer.stop();
}

void CSearchAnimation::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double side = std::min(width(), height());
    const double dot = side / 7.0;
    const double radius = side / 2.0 - dot;
    const QPointF centre = QRectF(rect()).center();
    for (int i = 0; i < kDots; ++i) {
        // The head is solid and the dots behind it fade, so the ring seems to turn.
        const int behind = (m_head - i + kDots) % kDots;
        QColor colour = kDotColour;
        colour.setAlphaF(std::max(0.15, 1.0 - behind / static_cast<double>(kDots)));
        painter.setBrush(colour);
        const double angle = 2.0 * std::numbers::pi * i / kDots;
        const QPointF at = centre + QPointF(radius * std::sin(angle), -radius * std::cos(angle));
        painter.drawEllipse(at, dot / 2.0, dot / 2.0);
    }
}
