#include "gui/controls/CTxHoverButton.h"

#include <QKeyEvent>

CTxHoverButton::CTxHoverButton(QWidget* parent) : QAbstractButton(parent) {
    setMouseTracking(true);
}

void CTxHoverButton::Enable(bool enable) {
    m_enabled = enable;
    setEnabled(enable);
    if (!enable) {
        m_hover = m_tracking = false;
    }
    update();
}

void CTxHoverButton::StartHover() {
    if (m_enabled && !m_tracking) {
        m_tracking = m_hover = true;
        update();
    }
}

void CTxHoverButton::enterEvent(QEnterEvent* event) {
    StartHover();
    QAbstractButton::enterEvent(event);
}

void CTxHoverButton::mouseMoveEvent(QMouseEvent* event) {
    StartHover();
    QAbstractButton::mouseMoveEvent(event);
}

void CTxHoverButton::leaveEvent(QEvent* event) {
    m_tracking = m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CTxHoverButton::keyPressEvent(QKeyEvent* event) {
    // As a focused push button does: Return goes to the button the keyboard is on, not to the
    // dialog's default.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isEnabled()) {
        animateClick();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
