#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/mailbox/CFolderTree.h"

class MailboxSplitter;
class MessageTarget;

// One row of the saving log: the output folder text (LastOutputFolder) and the outcome.
struct SaveLogRow {
    std::string outputFolder;
    bool success = false;
    std::string mailbox;  // the mailbox's relative path, as the tree shows it
};

struct SaveWalkHooks {
    // Splits the mailbox named by CurrentSourcePath and hands back its splitter, or null when
    // the mailbox cannot be opened. The GUI runs the split under its progress dialog here; when
    // empty, SplitCurrentMailbox(nullptr) runs.
    std::function<std::unique_ptr<MailboxSplitter>()> splitMailbox;
    // Receives each export's WM_APP_PROGRESS (the saving log); may be null.
    MessageTarget* logWindow = nullptr;
    // Receives one row per mailbox, in walk order.
    std::function<void(const SaveLogRow&)> addLogRow;
};

// Opens CurrentSourcePath exclusively, splits it (progress to notificationWindow) and closes
// it again, so that the export can open it; null when it cannot be opened.
[[nodiscard]] std::unique_ptr<MailboxSplitter> SplitCurrentMailbox(
    MessageTarget* notificationWindow);

// The save of the ticked mailboxes, shared by the GUI's saving thread and the command line: for
// each mailbox in order, set CurrentRelativePath and CurrentSourcePath, split it, export it
// below outputRoot and add one log row. True when every mailbox succeeded.
bool SaveCheckedMailboxes(const std::vector<CFolderTree::CheckedMailbox>& mailboxes,
                          const std::string& outputRoot, const SaveWalkHooks& hooks);
