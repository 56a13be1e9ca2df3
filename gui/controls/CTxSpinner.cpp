#include "gui/controls/CTxSpinner.h"

#include <QPainter>
#include <QTimerEvent>

#include <algorithm>

namespace {

constexpr int kSpokes = 12;
constexpr int kIntervalMs = 80;

}  // namespace

CTxSpinner::CTxSpinner(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CTxSpinner::Start() {
    if (!m_timer.isActive()) {
        m_timer.start(kIntervalMs, this);
    }
    update();
}

void CTxSpinner::Stop() {
    m_timer.stop();
    update();
}

void CTxSpinner::SetColour(const QColor& colour) {
    m_colour = colour;
    update();
}

void CTxSpinner::SetStep(int step) {
    m_step = ((step % kSpokes) + kSpokes) % kSpokes;
    update();
}

void CTxSpinner::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer.timerId()) {
        SetStep(m_step + 1);
    } else {
        QWidget::timerEvent(event);
    }
}

void CTxSpinner::paintEvent(QPaintEvent*) {
    if (!m_timer.isActive()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(width(), height());
    const qreal outer = side / 2.0 - 1;
    const qreal inner = outer * 0.45;
    const qreal thickness = std::max(1.5, side / 11.0);
    painter.translate(width() / 2.0, height() / 2.0);
    for (int spoke = 0; spoke < kSpokes; ++spoke) {
        // The newest spoke is solid; those behind it fade out.
        const int age = (m_step - spoke + kSpokes) % kSpokes;
        QColor colour = m_colour;
        colour.setAlphaF(std::max(0.12, 1.0 - age / static_cast<double>(kSpokes)));
        painter.setPen(QPen(colour, thickness, Qt::SolidLine, Qt::RoundCap));
        painter.save();
        painter.rotate(spoke * 360.0 / kSpokes);
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer));
        painter.restore();
    }
}
