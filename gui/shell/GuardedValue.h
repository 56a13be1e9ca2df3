#pragma once

#include <mutex>
#include <utility>

// A process-wide value written on one thread and read on another: every read is a whole copy
// and no reader ever sees a half-written value.
template <typename T>
class CGuardedValue {
public:
    [[nodiscard]] T Get() const {
        std::lock_guard guard(m_lock);
        return m_value;
    }
    void Set(T value) {
        std::lock_guard guard(m_lock);
        m_value = std::move(value);
    }

private:
    mutable std::mutex m_lock;
    T m_value{};
};
