#pragma once

#include <cstdint>
#include <functional>

#include "engine/base/Sinks.h"
#include "gui/controls/MessageTarget.h"
#include "gui/controls/WindowMessages.h"

// The engine's progress reports handed on to a window that still takes them as application
// messages (synchronous sends, see MessageTarget): the saving log. Lives as long as the work
// it reports on; the target may be null (then only the stop request is answered).

// OnProgress(p) becomes Send(code, p, 0).
class WindowProgressSink final : public ProgressSink {
public:
    explicit WindowProgressSink(MessageTarget* target, int code = WM_APP_PROGRESS,
                                std::function<bool()> stopRequested = {})
        : m_target(target), m_code(code), m_stopRequested(std::move(stopRequested)) {}
    void OnProgress(int percent) override {
        if (m_target != nullptr) {
            m_target->Send(m_code, static_cast<uintptr_t>(percent), 0);
        }
    }
    [[nodiscard]] bool StopRequested() const override {
        return m_stopRequested && m_stopRequested();
    }

private:
    MessageTarget* m_target;
    int m_code;
    std::function<bool()> m_stopRequested;
};
