#pragma once

#include <string>

// Where a mailbox came from, which decides how its output folder is named.
enum class MailboxKind {
    // A mailbox of a profile's folder tree: its output folder mirrors relativePath without the
    // first component (Mail, ImapMail, ...).
    ProfileMailbox,
    // A file the user picked or found: its output folder is named after the file and is new.
    PickedFile,
};

// One mailbox as the split, the message summary and the export take it.
struct MailboxRef {
    std::string path;          // the mailbox file
    std::string relativePath;  // as the folder tree shows it; for a picked file, its full path
    MailboxKind kind = MailboxKind::ProfileMailbox;
    // Set when this is a folder of the tree that could not be listed ("folder unreadable:
    // permission denied"): the save reports it as a failed row instead of leaving its mailboxes
    // out unnoticed.
    std::string unreadableReason = {};
    // The path the output mirrors in place of relativePath, when the two differ (a leftover of
    // a compaction saved beside its folder under a name that says where it came from); empty
    // when the output follows relativePath.
    std::string outputPath = {};
    friend bool operator==(const MailboxRef&, const MailboxRef&) = default;
};

// A ticked folder whose mailbox file is gone or empty while Thunderbird's indexes still remember
// its messages: there is nothing to split, but the profile's search database may rebuild them.
struct IndexOnlyMailboxRef {
    MailboxRef mailbox;
    // The search database holds messages of the folder; false when only its .msf remembers
    // them, their text lost.
    bool rebuildable = false;
    friend bool operator==(const IndexOnlyMailboxRef&, const IndexOnlyMailboxRef&) = default;
};
