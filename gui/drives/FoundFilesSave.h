#pragma once

#include <string>

#include "engine/mailbox/RecoveredRoot.h"

class AppShell;

// Save on the drive road: the ticked hits of the found-files page are copied out of the scanned
// drive under the saving log dialog.

// Whether Save means the found files: the found-files page is on show and at least one of its
// hits is ticked. Otherwise Save saves the ticked mailboxes.
[[nodiscard]] bool IsFoundFilesSave(const AppShell& shell);

// Saves the ticked hits into a new folder BuildFoundFilesFolder(destination, clock), which the
// shell keeps as its last output folder, as "File#n.dbx" with one "Success" or "Fail" row per
// file in the saving log, run modally over the shell's window. GUI thread, while no scan runs.
void RunFoundFilesSave(AppShell& shell, const std::string& destination, const SaveClock& clock);
