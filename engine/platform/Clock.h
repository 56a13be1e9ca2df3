#pragma once

#include <ctime>

// Seconds since 1970 as the system clock has them now.
[[nodiscard]] inline std::time_t CurrentTime() {
    return std::time(nullptr);
}

// Breaks time down into the local calendar time of this machine's time zone, safely from any
// thread (localtime_r on POSIX, localtime_s on Windows). False when it cannot.
[[nodiscard]] inline bool LocalTime(std::time_t time, std::tm& local) {
#if defined(_WIN32)
    return ::localtime_s(&local, &time) == 0;
#else
    return ::localtime_r(&time, &local) != nullptr;
#endif
}
