#pragma once

#include <functional>

class QWidget;

// Connects the clicked signal of every owner-drawn button and tick box inside owner (those made
// before the call) to onClick with the control's id, for a dialog that answers its controls in
// one place. GUI thread.
void ConnectControlClicks(QWidget* owner, const std::function<void(int id)>& onClick);
