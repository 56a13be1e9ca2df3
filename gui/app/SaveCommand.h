#pragma once

#include "engine/mailbox/RecoveredRoot.h"
#include "gui/drives/FoundFilesSave.h"

class AppShell;

// The Save command (menu and banner) while Save is enabled: the save option dialog asks for a
// destination and the output format; the destination is checked once more (a refusal says why
// in a message and writes nothing); then the output root is named after the local time read then
// and stored in RecoveredRootFolder, and the saving log dialog saves the ticked mailboxes into it.
// Cancelling the option dialog writes nothing and opens no log. Runs on the GUI thread; clock is a
// test seam. With found files (the hits ticked on the found-files page on show), Save copies
// those files out of the scanned drive instead (RunFoundFilesSave), after the same option dialog.
void RunSaveCommand(AppShell& shell, const SaveClock& clock = LocalClockTime,
                    const FoundFilesSelection& foundFiles = {});
