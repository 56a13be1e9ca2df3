#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/MessageSpan.h"
#include "engine/indexes/MessageIndex.h"
#include "engine/platform/FileIo.h"

class MailboxMessages;

// The ledger of one folder: its .msf index held against its mailbox. An index row whose
// message the mailbox no longer holds is an index-only row: the list shows it (greyed, with its
// note) with the From, To, Subject and Date the index kept; a row that matches a message lends
// it the index's flags (read, replied, flagged, attachment, tags).
//
// Calling order: read the mailbox's entries (ReadMailboxEntries, on the worker that lists the
// mailbox: one small read per message), read the index (ReadMessageIndex), then
// CompareWithMailbox. Plain values; nothing here throws.

// What the ledger needs of one message of the mailbox, in list order.
struct MailboxEntry {
    uint64_t offset = 0;    // where its span starts in the mbox file
    std::string messageId;  // NormalizeMessageId of its Message-ID field; empty when none
    std::string fileName;   // its file's name in a one-file-per-message folder; else empty
};

// How an index-only row is marked in the list.
inline constexpr std::string_view kIndexOnlyNote = "only in the index: the message text is lost";
inline constexpr std::string_view kIndexOnlyFoundNote =
    "only in the index: the message text was found in the search database";

struct IndexLedger {
    static constexpr size_t kNoRow = SIZE_MAX;
    // For each mailbox message: the index row (into MessageIndex::messages) describing it, or
    // kNoRow when the index does not know it (a message added after the index was written).
    std::vector<size_t> rowOfMessage;
    // Index rows whose message the mailbox does not hold, in index order. Rows Thunderbird
    // marks expunged are left out: their messages were deleted on purpose.
    std::vector<size_t> indexOnly;
};

// Matches each index row with a message of the mailbox: first by its storeToken (the offset of
// its separator line in an mbox file, the file name in a message folder) where the Message-IDs
// agree or one is missing, then by Message-ID. Each message matches one row at most.
[[nodiscard]] IndexLedger CompareWithMailbox(const MessageIndex& index,
                                             const std::vector<MailboxEntry>& mailbox);

// The entries of an opened mailbox, one small read of each message's head. False (with the
// reason) when memory runs out; a message that cannot be read gets an entry without an id.
[[nodiscard]] bool ReadMailboxEntries(MailboxMessages& messages, std::vector<MailboxEntry>& out,
                                      std::string& reason);

// The Message-ID field of the header block at span of file (normalized); empty when absent
// or unreadable.
[[nodiscard]] std::string ReadMessageId(const FileHandle& file, const MessageSpan& span);
// The same over a message's first bytes (its separator line, when there is one, passed over).
[[nodiscard]] std::string MessageIdOfHead(std::string_view head);

// The mbox offsets the index names as message starts (its storeTokens), sorted, each once. A
// separator the splitter doubts (a "From - " line inside a body) is a real start when it is
// among them.
[[nodiscard]] std::vector<uint64_t> IndexedMessageStarts(const MessageIndex& index);

// The mailboxes of folder that only their index still speaks for: each "X.msf" whose "X" is
// gone or an empty file (or an empty message folder), as paths of the missing mailboxes, in
// name order. The folder tree shows them as folders holding only index-only rows.
[[nodiscard]] std::vector<std::string> MailboxesOnlyIndexed(const std::string& folder);

// Whether the index at indexPath reads and remembers a message not deleted on purpose: what
// the folder tree asks before it shows a gone or empty mailbox as index-only.
[[nodiscard]] bool IndexRemembersMessages(const std::string& indexPath);
