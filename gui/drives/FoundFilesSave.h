#pragma once

#include <string>
#include <vector>

#include "engine/drives/SaveFoundFiles.h"
#include "engine/mailbox/RecoveredRoot.h"

class AppShell;

// Save on the drive road: the ticked hits of the found-files page are copied out of the scanned
// drive under the saving log dialog.

// What such a save copies: the scanned device or image file and the ticked hits, numbered as the
// found-files page lists them. Without files, Save means the ticked mailboxes.
struct FoundFilesSelection {
    std::string drive;
    std::vector<FoundFileToSave> files;

    [[nodiscard]] bool empty() const { return files.empty(); }
};

// Saves the selection into a new folder BuildFoundFilesFolder(destination, clock), which the
// shell keeps as its last output folder, as "File#n.dbx" with one "Success" or "Fail" row per
// file in the saving log, run modally over the shell's window. GUI thread.
void RunFoundFilesSave(AppShell& shell, const FoundFilesSelection& selection,
                       const std::string& destination, const SaveClock& clock);
