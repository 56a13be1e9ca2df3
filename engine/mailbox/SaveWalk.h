#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Sinks.h"
#include "engine/mailbox/ExportResult.h"
#include "engine/mailbox/MailboxRef.h"

class MailboxSplitter;

// One row of the saving log: where the mailbox went and how its export ended.
struct SaveLogRow {
    std::string outputFolder;  // the save's output root, as the log shows it
    bool success = false;
    std::string mailbox;  // the mailbox's relative path, as the tree shows it
    std::string reason;   // why it failed, in words; empty on success
    // SourceUnavailable when the mailbox could not be opened; every other outcome means the
    // output root was made (or found) for it.
    ExportOutcome outcome = ExportOutcome::SourceUnavailable;
};

// What a save did: one row per mailbox, in walk order.
struct SaveWalkResult {
    std::vector<SaveLogRow> rows;
    // True when every mailbox was saved (also when there was none).
    [[nodiscard]] bool AllSaved() const;
};

struct SaveWalkHooks {
    // Splits the mailbox and hands back its splitter, or null when the mailbox cannot be
    // opened. The GUI runs the split under its progress dialog here; when empty,
    // SplitMailboxFile(mailbox.path, nullptr) runs.
    std::function<std::unique_ptr<MailboxSplitter>(const MailboxRef&)> splitMailbox;
    // Receives each export's progress (the saving log); may be null.
    ProgressSink* exportProgress = nullptr;
    // Receives each row as soon as its mailbox is done, in walk order.
    std::function<void(const SaveLogRow&)> addLogRow;
};

// Opens path exclusively, splits it (progress to progress, which may be null) and closes it
// again, so that the export can open it; null when it cannot be opened.
[[nodiscard]] std::unique_ptr<MailboxSplitter> SplitMailboxFile(const std::string& path,
                                                                ProgressSink* progress);

// The save of the ticked mailboxes, shared by the GUI's saving thread and the command line: for
// each mailbox in order, split it, export it below outputRoot and add one log row. An index file
// is a Fail row with the reason; a message folder (see MessageFolder.h) is saved file by file
// without the split hook.
SaveWalkResult SaveCheckedMailboxes(const std::vector<MailboxRef>& mailboxes,
                                    const std::string& outputRoot, const SaveWalkHooks& hooks);
