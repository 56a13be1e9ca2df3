#include "engine/mailbox/RecoveredRoot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/mailbox/OutputLayout.h"
#include "engine/platform/Clock.h"
#include "engine/platform/OutputFiles.h"

ClockTime LocalClockTime() {
    const std::time_t now = CurrentTime();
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
    NewRecoveredRoot result;
    if (IsFolderSharedWithOthers(destination)) {
        result.error = SharedDestinationText(destination);
        return result;
    }
    const std::string base = BuildRecoveredRootFolder(destination, clock);
    for (unsigned n = 1; n < 100000; ++n) {
        const std::string path = n == 1 ? base : base + '_' + std::to_string(n);
        // The root is as private as the profile it copies (Thunderbird keeps it 0700).
        if (!MakeFolder(path, FolderAccess::OwnerOnly)) {
            if (errno != EEXIST) {
                result.error =
                    "cannot create the output folder " + path + ": " + std::strerror(errno);
                return result;
            }
            continue;
        }
        if (!result.folder.Open(path) || !CheckOutputRoot(result.folder, result.error)) {
            if (result.error.empty()) {
                result.error =
                    "cannot open the new output folder " + path + ": " + std::strerror(errno);
            }
            result.folder = OutputFolder();
            return result;
        }
        OutputFolder parent;
        if (parent.Open(destination.empty() ? "." : destination)) {
            (void)parent.Sync();  // the root's entry survives a power cut
        }
        result.path = path;
        return result;
    }
    result.error = "cannot create the output folder " + base + ": every free name is taken";
    return result;
}
