#include "engine/mailbox/RecoveredRoot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/platform/Clock.h"
#include "engine/platform/OutputFiles.h"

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

NewRecoveredRoot CreateRecoveredRoot(const std::string& destination, const SaveClock& clock) {
    const std::string base = BuildRecoveredRootFolder(destination, clock);
    for (unsigned n = 1; n < 100000; ++n) {
        const std::string path = n == 1 ? base : base + '_' + std::to_string(n);
        // The root is as private as the profile it copies (Thunderbird keeps it 0700).
        if (MakeFolder(path, FolderAccess::OwnerOnly)) {
            return {path, {}};
        }
        if (errno != EEXIST) {
            return {{}, "cannot create the output folder " + path + ": " + std::strerror(errno)};
        }
    }
    return {{}, "cannot create the output folder " + base + ": every free name is taken"};
}
