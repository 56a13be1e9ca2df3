#pragma once

#include <cstdint>
#include <string>

// How the export of one mailbox ended.
enum class ExportOutcome {
    Saved,              // every message written in full
    SourceUnavailable,  // the mailbox could not be opened; nothing was created
    FolderUnavailable,  // its output folder could not be made
    Incomplete,         // some message file could not be created or written in full
    Damaged,            // every file written, but some bytes of the source could not be read
    SourceChanged,      // the mailbox changed after its split; the export ended there
    Stopped,            // the user stopped the save; the files written so far are whole and stay
};

// The reason given when the mailbox no longer holds the spans its split found.
inline constexpr const char* kSourceChanged = "the mailbox changed while it was being saved";

// What an export (ExportEml, ExportMbox) did for one mailbox.
struct MailboxExportResult {
    // The save's output root the mailbox was written below, as the saving log shows it.
    std::string outputFolder;
    // The folder holding its message files; empty when none was made.
    std::string mailboxFolder;
    // Message files written in full under their final name; a damaged one among them holds
    // zeros where its source could not be read (the reason says how many are whole).
    uint64_t messagesWritten = 0;
    // Of those, the messages Thunderbird marks deleted and not yet compacted away.
    uint64_t deletedWritten = 0;
    ExportOutcome outcome = ExportOutcome::SourceUnavailable;
    // Why it failed, in words; empty when saved.
    std::string reason;
    // What the save did differently from the plain layout, in words (a taken folder name
    // resolved as "NAME (2)"); empty when nothing.
    std::string note;
    // Files left incomplete under a name ending ".part": message files of the .eml layout, or
    // the one mbox file of an mbox save.
    uint64_t partFiles = 0;
    [[nodiscard]] bool Saved() const { return outcome == ExportOutcome::Saved; }
};

// The reason of a mailbox the user stopped: how far its save got.
[[nodiscard]] inline std::string StoppedText(uint64_t written, uint64_t total) {
    return "Stopped by the user; " + std::to_string(written) + " of " + std::to_string(total) +
           " messages saved";
}

// The reason of a mailbox the user stopped while it was read and saved in one pass: how many of
// its messages were saved before the rest of it was read.
[[nodiscard]] inline std::string StoppedReadingText(uint64_t written) {
    return "Stopped by the user; " + std::to_string(written) +
           (written == 1 ? " message" : " messages") + " saved before the rest was read";
}
