#pragma once

#include <functional>
#include <string>

#include "engine/platform/OutputFiles.h"

// Local time of day, as the name of a save's output root carries it.
struct ClockTime {
    int hour = 0;  // 0 to 23
    int minute = 0;
    int second = 0;
};

using SaveClock = std::function<ClockTime()>;

// The local time now.
[[nodiscard]] ClockTime LocalClockTime();

// destination + "/Brivane_Thunderbird_Recovered_Emails_" + hour_minute_second, joined with
// exactly one separator whether or not destination ends with one (an empty destination gives
// the bare name). Two saves in the same second
// share a root; the date is not part of the name.
[[nodiscard]] std::string BuildRecoveredRootFolder(const std::string& destination,
                                                   const SaveClock& clock = LocalClockTime);

// A save's output root made new on disk: BuildRecoveredRootFolder's name, or when that is taken
// (an earlier save in the same second, a folder planted there) the first free name with "_2",
// "_3", ... added. An existing folder is never reused, so nothing there is ever written through.
// The root is opened right after it is made (never through a link) and must be the current
// user's own, closed to others (0700); the save then writes only through that handle, so a root
// renamed or replaced later never receives a message. A destination other users may change
// (writable by them, no sticky bit, not the user's own) is refused before anything is made.
struct NewRecoveredRoot {
    std::string path;     // empty when no root could be made
    std::string error;    // why not, in words
    OutputFolder folder;  // the root, open; not open when none could be made
};
[[nodiscard]] NewRecoveredRoot CreateRecoveredRoot(const std::string& destination,
                                                   const SaveClock& clock = LocalClockTime);
