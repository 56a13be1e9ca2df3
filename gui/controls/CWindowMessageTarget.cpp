#include "gui/controls/CWindowMessageTarget.h"

#include <QThread>

intptr_t CWindowMessageTarget::Send(int code, uintptr_t wParam, intptr_t lParam) {
    QObject* owner = m_owner.data();
    if (owner == nullptr) {
        return 0;
    }
    // Workers report through their jobs' queued signals, never through a window.
    Q_ASSERT(owner->thread() == QThread::currentThread());
    return HandleMessage(code, wParam, lParam);
}
