#include "engine/indexes/LostMessages.h"

#include <new>
#include <unordered_map>
#include <unordered_set>

#include "engine/indexes/ProfileSearchIndex.h"
#include "engine/mailbox/MailboxMessages.h"
#include "engine/platform/Directory.h"
#include "engine/platform/OutputFiles.h"

namespace {

// The search database's messages of the folder that no message of the mailbox carries the
// Message-ID of (indexes into keys.messages).
std::vector<size_t> MissingMessages(ProfileSearchIndex& search, std::string_view relativeFolder,
                                    const std::vector<MailboxEntry>& mailbox,
                                    const MessageIndex& index, const IndexLedger& ledger) {
    std::unordered_set<std::string_view> held;
    for (size_t i = 0; i < mailbox.size(); ++i) {
        if (!mailbox[i].messageId.empty()) {
            held.insert(mailbox[i].messageId);
        }
        // A message the ledger found by its offset is held even when its head, cut short,
        // lost its Message-ID.
        if (i < ledger.rowOfMessage.size() && ledger.rowOfMessage[i] != IndexLedger::kNoRow) {
            held.insert(NormalizeMessageId(index.messages[ledger.rowOfMessage[i]].messageId));
        }
    }
    const SearchDatabase& keys = search.Keys();
    std::vector<size_t> missing;
    for (const size_t at : search.MessagesIn(relativeFolder)) {
        if (!held.contains(NormalizeMessageId(keys.messages[at].messageId))) {
            missing.push_back(at);
        }
    }
    return missing;
}

void Find(const std::string& mailboxPath, const std::vector<MailboxEntry>& mailbox,
          ProfileSearchIndex* search, std::string_view relativeFolder, FolderLosses& out) {
    const std::string indexPath = IndexPathFor(mailboxPath);
    IndexLedger ledger;
    if (KindOfPath(indexPath) == EntryKind::File) {
        out.index = ReadMessageIndex(indexPath);
        if (out.index.ok) {
            ledger = CompareWithMailbox(out.index, mailbox);
        }
    }
    std::vector<size_t> missing;
    if (search != nullptr) {
        if (search->Keys().ok) {
            missing = MissingMessages(*search, relativeFolder, mailbox, out.index, ledger);
        } else {
            out.searchProblem = search->Keys().reason;
        }
    }
    static const SearchDatabase kNoDatabase;
    const SearchDatabase& keys = search != nullptr ? search->Keys() : kNoDatabase;
    // An index row finds its text by Message-ID; by message key only when it has none (keys
    // are given anew when Thunderbird rebuilds a folder's index).
    std::unordered_map<std::string_view, size_t> byId;
    std::unordered_map<int64_t, size_t> byKey;
    for (size_t i = 0; i < missing.size(); ++i) {
        const SearchIndexedMessage& message = keys.messages[missing[i]];
        byId.emplace(NormalizeMessageId(message.messageId), i);
        byKey.emplace(message.messageKey, i);
    }
    std::vector<bool> taken(missing.size(), false);
    out.lost.reserve(ledger.indexOnly.size() + missing.size());
    for (const size_t row : ledger.indexOnly) {
        const IndexedMessage& indexed = out.index.messages[row];
        LostMessage lost;
        lost.indexRow = row;
        size_t match = LostMessage::kNone;
        if (indexed.messageId.empty()) {
            if (const auto found = byKey.find(static_cast<int64_t>(indexed.key));
                found != byKey.end()) {
                match = found->second;
            }
        } else if (const auto found = byId.find(NormalizeMessageId(indexed.messageId));
                   found != byId.end()) {
            match = found->second;
        }
        if (match != LostMessage::kNone && !taken[match]) {
            lost.rebuilt = match;
            taken[match] = true;
        }
        out.lost.push_back(lost);
    }
    for (size_t i = 0; i < missing.size(); ++i) {
        if (!taken[i]) {
            out.lost.push_back({LostMessage::kNone, i});
        }
    }
    out.rebuilt.reserve(missing.size());
    for (const size_t at : missing) {
        out.rebuilt.push_back(keys.messages[at]);
    }
    if (!out.rebuilt.empty() && !ReadMessageTexts(search->Path(), out.rebuilt, out.searchProblem)) {
        // Without their texts the search database's messages rebuild nothing.
        out.rebuilt.clear();
        std::erase_if(out.lost,
                      [](const LostMessage& lost) { return lost.indexRow == LostMessage::kNone; });
        for (LostMessage& lost : out.lost) {
            lost.rebuilt = LostMessage::kNone;
        }
    }
}

}  // namespace

FolderLosses FindFolderLosses(const std::string& mailboxPath,
                              const std::vector<MailboxEntry>& mailbox, ProfileSearchIndex* search,
                              std::string_view relativeFolder) {
    FolderLosses out;
    try {
        Find(mailboxPath, mailbox, search, relativeFolder, out);
    } catch (const std::bad_alloc&) {
        out = {};
        out.searchProblem = "not enough memory to compare the mailbox with its indexes";
    }
    return out;
}

bool ReadFolderLosses(const std::string& mailboxPath, ProfileSearchIndex* search,
                      std::string_view relativeFolder, FolderLosses& losses, std::string& reason) {
    std::vector<MailboxEntry> entries;
    if (KindOfPath(mailboxPath) != EntryKind::Other) {
        MailboxMessages messages;
        // An empty file holds no message: what opening it says changes nothing.
        if (messages.Open(mailboxPath, nullptr, reason)) {
            if (!ReadMailboxEntries(messages, entries, reason)) {
                return false;
            }
        } else if (RegularFileSizeAt(mailboxPath) != 0) {
            return false;
        }
        reason.clear();
    }
    losses = FindFolderLosses(mailboxPath, entries, search, relativeFolder);
    return true;
}
