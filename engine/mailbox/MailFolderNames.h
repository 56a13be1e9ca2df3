#pragma once

#include <string>
#include <string_view>

// Which names in a Thunderbird mail directory are folders, as Thunderbird itself decides: every
// regular file is a folder's mailbox, whatever dots its name holds ("example.com", "Mr. Smith"),
// except index and support files; sub-folders live in NAME.sbd directories. Pure functions on a
// file name (no directory part), safe on any thread.

// Why a file that is no folder of Thunderbird's still deserves a look: what is left behind when
// a compaction, a save or a sync tool is cut short. Such files are read like mailboxes.
enum class RecoveryCandidate {
    None,                // an ordinary folder
    CompactionLeftover,  // .compact-temp/*, nstmp*: an old or half-written copy of a mailbox
    TemporaryCopy,       // *.tmp
    SyncConflict,        // *.sync-conflict-*, "* (conflicted copy*)"
    BackupCopy,          // *.bak
};

// The folder Thunderbird's compactor keeps its work in; a power cut leaves the old mailbox
// (NAME.original) and the half-made one (NAME.compacted, NAME.compacting) there.
inline constexpr std::string_view kCompactTempFolder = ".compact-temp";

// True for index and support files that never hold a folder's mail: *.msf (and *.msf.*, such as
// the compactor's Inbox.msf.compacting), *.snm, *.toc, *.dat, *.json, filterlog.html,
// junklog.html, names starting with '.' or '#', names ending with '~'.
[[nodiscard]] bool IsSupportFileName(std::string_view name);

// What the file name says it is left over from; None for an ordinary folder.
[[nodiscard]] RecoveryCandidate CandidateOfName(std::string_view name);

// CandidateOfName for the last component of path, and CompactionLeftover for any file whose
// folder is .compact-temp.
[[nodiscard]] RecoveryCandidate CandidateOfPath(std::string_view path);

// The words the tree, the list and the log show for a candidate ("left by an interrupted
// compaction"); empty for None.
[[nodiscard]] std::string CandidateNote(RecoveryCandidate candidate);

// The directory Thunderbird keeps the sub-folders of folder NAME in: "NAME.sbd".
inline constexpr std::string_view kSubfolderSuffix = ".sbd";

// The folder name a sub-folder directory stands for ("Inbox" for "Inbox.sbd"); empty when name
// is no such directory's.
[[nodiscard]] std::string_view FolderOfSubfolderDirectory(std::string_view name);

// Thunderbird's order among sibling folders: Inbox, Drafts, Templates, Sent, Archives, Junk,
// Trash, Unsent Messages (its Outbox), each matched ignoring case; then every other name ignoring
// case, runs of digits by their value ("Box 2" before "Box 10"). A strict weak order.
[[nodiscard]] bool ComesBeforeInFolderPane(std::string_view a, std::string_view b);
