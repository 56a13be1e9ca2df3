#pragma once

#include <cstdint>

class QWidget;

// Reports a click of an owner-drawn control the only way they report one: WM_APP_CONTROL_CLICK
// with the control id, sent synchronously to the nearest ancestor that is a MessageTarget (the
// parent, or the dialog above a group box the control was laid out in). Without one, nothing.
void SendControlClick(QWidget* control, int id, intptr_t lParam);
