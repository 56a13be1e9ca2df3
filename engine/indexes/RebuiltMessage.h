#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/indexes/IndexLedger.h"
#include "engine/indexes/SearchDatabase.h"

// Messages rebuilt from Thunderbird's search database when their mailbox no longer holds them:
// text only (the headers the database kept, the body text, the attachment names listed), and
// marked so that no one mistakes them for the originals (X-Mailvane-Rebuilt: search-index).
//
// Plain functions over values; SaveRebuiltMessages writes below a save's output root with the
// same care as the .eml save (new folders and files only, each file whole before it gets its
// name). Nothing here throws.

inline constexpr std::string_view kRebuiltNote =
    "rebuilt from Thunderbird's search index \xE2\x80\x94 attachments and formatting are lost";
inline constexpr std::string_view kRebuiltHeader = "X-Mailvane-Rebuilt";

// The message as .eml bytes (CR LF lines): X-Mailvane-Rebuilt and X-Mailvane-Note first, then
// From, To, Subject, Date and Message-ID (RFC 2047 encoded words where the text is not ASCII),
// a UTF-8 text/plain body in quoted-printable, and the attachment names listed after it.
[[nodiscard]] std::string RebuildMessage(const SearchIndexedMessage& message);

// The messages of the database (indexes into db.messages) that belong to the folder at
// relativeFolder ("Mail/Local Folders/Inbox", see FolderPathOfUri) and that no message of its
// mailbox carries the Message-ID of; deleted ones left out. mailbox is empty when the mailbox
// is gone.
[[nodiscard]] std::vector<size_t> MissingFromMailbox(const SearchDatabase& db,
                                                     std::string_view relativeFolder,
                                                     const std::vector<MailboxEntry>& mailbox);

// For each index-only row of ledger (in its order): true when the search database holds the
// message's text (in the folder at relativeFolder, by the row's Message-ID, or by its message
// key when it has none).
[[nodiscard]] std::vector<bool> IndexOnlyRowsWithText(const SearchDatabase& db,
                                                      std::string_view relativeFolder,
                                                      const MessageIndex& index,
                                                      const IndexLedger& ledger);

// The folders (relative paths) the database holds messages of, each once, in database order.
[[nodiscard]] std::vector<std::string> FoldersInSearchDatabase(const SearchDatabase& db);

struct RebuiltSaveResult {
    bool ok = false;
    std::string folder;    // where the files went
    uint64_t written = 0;  // files saved whole
    std::string reason;    // why not all were saved, in words
};

// Saves the messages which of db as 0.eml, 1.eml, ... in a new folder
// "<relativeFolder without its first component> (rebuilt from search index)" below outputRoot,
// taking the next free name ("... (2)") when that one is taken.
[[nodiscard]] RebuiltSaveResult SaveRebuiltMessages(const SearchDatabase& db,
                                                    const std::vector<size_t>& which,
                                                    const std::string& relativeFolder,
                                                    const std::string& outputRoot);
// The same for messages read with their texts (FolderLosses::rebuilt).
[[nodiscard]] RebuiltSaveResult SaveRebuiltMessages(
    const std::vector<SearchIndexedMessage>& messages, const std::string& relativeFolder,
    const std::string& outputRoot);
