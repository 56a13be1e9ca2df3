#include "gui/controls/ControlClick.h"

#include <QWidget>

#include "gui/controls/MessageTarget.h"
#include "gui/controls/WindowMessages.h"

void SendControlClick(QWidget* control, int id, intptr_t lParam) {
    for (QWidget* ancestor = control->parentWidget(); ancestor != nullptr;
         ancestor = ancestor->parentWidget()) {
        if (auto* target = dynamic_cast<MessageTarget*>(ancestor)) {
            target->Send(WM_APP_CONTROL_CLICK, static_cast<uintptr_t>(id), lParam);
            return;
        }
        if (ancestor->isWindow()) {
            return;  // a control never reports past its own window
        }
    }
}
