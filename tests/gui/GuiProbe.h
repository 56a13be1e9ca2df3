#pragma once

#include <QWidget>

#include <vector>

#include "gui/controls/CWindowMessageTarget.h"

namespace testing_support {

// A parent window that records every application message its children send it.
class CProbeWindow : public QWidget, public CWindowMessageTarget {
public:
    struct Message {
        int code;
        uintptr_t wParam;
        intptr_t lParam;
    };

    CProbeWindow() : CWindowMessageTarget(this) { resize(400, 300); }

    std::vector<Message> received;

protected:
    intptr_t HandleMessage(int code, uintptr_t wParam, intptr_t lParam) override {
        received.push_back({code, wParam, lParam});
        return 0;
    }
};

}  // namespace testing_support
