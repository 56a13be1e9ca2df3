#pragma once

#include <cstdint>
#include <string>

// How the export of one mailbox ended.
enum class ExportOutcome {
    Saved,              // every message written in full
    SourceUnavailable,  // the mailbox could not be opened; nothing was created
    FolderUnavailable,  // its output folder could not be made, or holds another mailbox already
    Incomplete,         // some message file could not be created, written or read in full
};

// What ExportSpans did for one mailbox.
struct MailboxExportResult {
    // The save's output root the mailbox was written below, as the saving log shows it.
    std::string outputFolder;
    // The folder holding its message files; empty when none was made.
    std::string mailboxFolder;
    // Message files written in full.
    uint64_t messagesWritten = 0;
    ExportOutcome outcome = ExportOutcome::SourceUnavailable;
    // Why it failed, in words; empty when saved.
    std::string reason;
    [[nodiscard]] bool Saved() const { return outcome == ExportOutcome::Saved; }
};
