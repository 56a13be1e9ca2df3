#include "gui/controls/ControlClick.h"

#include <QWidget>

#include "gui/controls/MessageTarget.h"
#include "gui/controls/WindowMessages.h"

void SendControlClick(QWidget* control, int id, intptr_t lParam) {
    auto* parent = dynamic_cast<MessageTarget*>(control->parentWidget());
    if (parent != nullptr) {
        parent->Send(WM_APP_CONTROL_CLICK, static_cast<uintptr_t>(id), lParam);
    }
}
