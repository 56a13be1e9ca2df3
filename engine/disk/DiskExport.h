#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/base/Sinks.h"
#include "engine/disk/DiskRecovery.h"
#include "engine/mailbox/RecoveredRoot.h"

// Saves what RecoverFromDisk found: under a new time-named root in the destination (a taken
// name gets "_2", ...), the files found by name in their folder layout,
// Files/<partition>/<path>, and the carved messages as Carved/1.eml, 2.eml, ... in the order
// found. Every file goes through the save's output layer (exclusive creates without following
// links, ".part" until whole, unreadable sectors zero-filled and named). A destination on the
// scanned device, or on a file system mounted from the scanned image, is refused before
// anything is made.
//
// Thread: the worker that ran RecoverFromDisk, with the same source.

struct DiskExportRequest {
    std::string sourceName;   // the device or image file the source was opened from
    std::string destination;  // an existing folder
    SaveClock clock = LocalClockTime;
};

// One line of the save's log.
struct DiskExportItem {
    bool ok = false;
    std::string written;  // the file written (its ".part" name when incomplete); may be empty
    std::string item;     // what it is: "Partition 1/Profiles/x/Mail/Inbox", "carved at 1048576"
    std::string reason;   // empty when ok and whole
};

struct DiskExportResult {
    std::string root;   // empty when nothing was made
    std::string error;  // why nothing was saved, in words
    uint64_t saved = 0;
    uint64_t failed = 0;
};

// Why writing below folder could change the scanned source named sourceName (the folder lies on
// that device, or on a file system mounted from that image), in words, starting with what
// ("the destination /x lies on /dev/sdb, ..."); empty when it cannot. When that cannot be told,
// the answer is a refusal too.
[[nodiscard]] std::string FolderOnSourceProblem(const std::string& sourceName,
                                                const std::string& folder, const std::string& what);

[[nodiscard]] DiskExportResult ExportDiskFindings(
    DiskSource& source, const DiskRecoveryResult& found, const DiskExportRequest& request,
    const std::function<void(const DiskExportItem&)>& onItem, ProgressSink* progress);
