#pragma once

#include <cstdint>

class QWidget;

// Reports a click of an owner-drawn control the only way they report one: WM_APP_CONTROL_CLICK
// with the control id, sent synchronously to the parent. A parent that is not a MessageTarget
// receives nothing.
void SendControlClick(QWidget* control, int id, intptr_t lParam);
