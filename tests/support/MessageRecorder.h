#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "gui/controls/MessageTarget.h"

namespace testing_support {

// Records every message sent to it, and may run a hook on each.
class CMessageRecorder final : public MessageTarget {
public:
    struct Sent {
        int code;
        uintptr_t wParam;
        intptr_t lParam;
    };
    intptr_t Send(int code, uintptr_t wParam, intptr_t lParam) override {
        sent.push_back({code, wParam, lParam});
        if (onSend) {
            onSend(sent.back());
        }
        return 0;
    }
    [[nodiscard]] std::vector<uintptr_t> WParams(int code) const {
        std::vector<uintptr_t> out;
        for (const Sent& s : sent) {
            if (s.code == code) {
                out.push_back(s.wParam);
            }
        }
        return out;
    }

    std::vector<Sent> sent;
    std::function<void(const Sent&)> onSend;
};

}  // namespace testing_support
