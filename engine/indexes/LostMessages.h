#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/indexes/IndexLedger.h"
#include "engine/indexes/MessageIndex.h"
#include "engine/indexes/SearchDatabase.h"

class ProfileSearchIndex;

// What a folder lost, as Thunderbird's two indexes remember it: the rows of its .msf whose
// message the mailbox no longer holds (index-only rows), and the messages its search database
// indexed there that the mailbox no longer holds (whose text can be rebuilt). A message both
// remember is one lost message: the .msf's row, with its text from the search database.
//
// Plain values; the search database's keys come from a ProfileSearchIndex (read once per
// profile), and only the lost messages' texts are read here. Call on a worker. Nothing here
// throws.

struct LostMessage {
    static constexpr size_t kNone = SIZE_MAX;
    size_t indexRow = kNone;  // into FolderLosses::index.messages: the .msf's row
    size_t rebuilt = kNone;   // into FolderLosses::rebuilt: its text from the search database
};

struct FolderLosses {
    MessageIndex index;  // the .msf beside the mailbox; ok false when there is none
    // The search database's lost messages of the folder, with their texts.
    std::vector<SearchIndexedMessage> rebuilt;
    // The index-only rows in index order (each with its text when the search database holds
    // it), then the messages only the search database remembers, in its order.
    std::vector<LostMessage> lost;
    // Why the search database could not be read; empty when it was (or there is none). Its
    // messages are then missing from lost, and the index-only rows stand without text.
    std::string searchProblem;
};

// The losses of the folder whose mailbox is at mailboxPath (its .msf beside it), given the
// mailbox's entries (empty when it is gone). search may be null (no search database);
// relativeFolder names the folder as the search database does ("Mail/Local Folders/Inbox").
[[nodiscard]] FolderLosses FindFolderLosses(const std::string& mailboxPath,
                                            const std::vector<MailboxEntry>& mailbox,
                                            ProfileSearchIndex* search,
                                            std::string_view relativeFolder);

// The same, reading the mailbox's entries itself (one small read per message; a gone mailbox
// has none). False with the reason when the mailbox is there but cannot be read.
[[nodiscard]] bool ReadFolderLosses(const std::string& mailboxPath, ProfileSearchIndex* search,
                                    std::string_view relativeFolder, FolderLosses& losses,
                                    std::string& reason);
