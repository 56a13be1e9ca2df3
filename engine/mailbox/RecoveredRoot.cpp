#include "engine/mailbox/RecoveredRoot.h"

#include <cstdio>
#include <ctime>

#include "engine/platform/Clock.h"

ClockTime LocalClockTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!LocalTime(now, local)) {
        return {};
    }
    return {local.tm_hour, local.tm_min, local.tm_sec};
}

std::string BuildRecoveredRootFolder(const std::string& destination, const SaveClock& clock) {
    const ClockTime time = clock();
    char name[96];
    std::snprintf(name, sizeof name, "Brivane_Thunderbird_Recovered_Emails_%d_%d_%d", time.hour,
                  time.minute, time.second);
    std::string root = destination;
    if (!root.empty() && root.back() != '/') {
        root += '/';
    }
    return root + name;
}
