#include "gui/controls/CWindowMessageTarget.h"

#include <QMetaObject>
#include <QThread>

intptr_t CWindowMessageTarget::Send(int code, uintptr_t wParam, intptr_t lParam) {
    QObject* owner = m_owner.data();
    if (owner == nullptr) {
        return 0;
    }
    if (owner->thread() == QThread::currentThread()) {
        return HandleMessage(code, wParam, lParam);
    }
    intptr_t result = 0;
    QMetaObject::invokeMethod(
        owner, [&] { result = HandleMessage(code, wParam, lParam); }, Qt::BlockingQueuedConnection);
    return result;
}
