#include "engine/indexes/IndexLedger.h"

#include <algorithm>
#include <array>
#include <new>
#include <unordered_map>

#include "engine/mailbox/MailboxMessages.h"
#include "engine/platform/Directory.h"
#include "engine/platform/OutputFiles.h"

namespace {

constexpr std::string_view kIndexSuffix = ".msf";

bool StartsWithNoCase(std::string_view line, std::string_view lowerName) {
    if (line.size() < lowerName.size()) {
        return false;
    }
    for (size_t i = 0; i < lowerName.size(); ++i) {
        const char c = line[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != lowerName[i]) {
            return false;
        }
    }
    return true;
}

std::string_view FileNameOf(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string MessageIdOfHead(std::string_view head) {
    size_t at = head.find_first_not_of('\0');
    if (at != std::string_view::npos && head.substr(at).starts_with("From ")) {
        const size_t eol = head.find('\n', at);
        at = eol == std::string_view::npos ? head.size() : eol + 1;  // the separator line
    }
    std::string value;
    bool inField = false;
    while (at < head.size()) {
        size_t eol = head.find('\n', at);
        eol = eol == std::string_view::npos ? head.size() : eol;
        std::string_view line = head.substr(at, eol - at);
        at = eol + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            break;  // the end of the header block
        }
        if (line.front() == ' ' || line.front() == '\t') {
            if (inField) {
                value += line;  // a folded Message-ID
            }
            continue;
        }
        if (inField) {
            break;
        }
        if (StartsWithNoCase(line, "message-id")) {
            std::string_view rest = line.substr(10);
            while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) {
                rest.remove_prefix(1);
            }
            if (!rest.empty() && rest.front() == ':') {
                value = rest.substr(1);
                inField = true;
            }
        }
    }
    return std::string(NormalizeMessageId(value));
}

std::string ReadMessageId(const FileHandle& file, const MessageSpan& span) {
    // Thunderbird writes Message-ID among the first fields; a long Received chain can push it
    // further, hence a generous head.
    constexpr size_t kHead = 16384;
    std::array<char, kHead> head;
    const auto want = static_cast<size_t>(std::min<uint64_t>(span.length, head.size()));
    const int64_t got = ReadFileAt(file, span.offset, head.data(), want);
    if (got <= 0) {
        return {};
    }
    return MessageIdOfHead(std::string_view(head.data(), static_cast<size_t>(got)));
}

bool ReadMailboxEntries(MailboxMessages& messages, std::vector<MailboxEntry>& out,
                        std::string& reason) {
    try {
        out.clear();
        out.reserve(messages.Count());
        for (size_t i = 0; i < messages.Count(); ++i) {
            MailboxEntry entry;
            entry.offset = messages.Spans()[i].offset;
            MessageSpan inFile;
            if (const FileHandle* file = messages.Message(i, inFile)) {
                entry.messageId = ReadMessageId(*file, inFile);
            }
            if (messages.IsMessageFolder()) {
                entry.fileName = FileNameOf(messages.MessagePath(i));
            }
            out.push_back(std::move(entry));
        }
        return true;
    } catch (const std::bad_alloc&) {
        reason = "not enough memory to compare the mailbox with its index";
        return false;
    }
}

IndexLedger CompareWithMailbox(const MessageIndex& index,
                               const std::vector<MailboxEntry>& mailbox) {
    IndexLedger ledger;
    ledger.rowOfMessage.assign(mailbox.size(), IndexLedger::kNoRow);
    std::unordered_map<uint64_t, size_t> byOffset;
    std::unordered_map<std::string_view, size_t> byFileName;
    std::unordered_multimap<std::string_view, size_t> byId;
    for (size_t i = 0; i < mailbox.size(); ++i) {
        const MailboxEntry& entry = mailbox[i];
        if (!entry.fileName.empty()) {
            byFileName.emplace(entry.fileName, i);
        } else {
            byOffset.emplace(entry.offset, i);
        }
        if (!entry.messageId.empty()) {
            byId.emplace(entry.messageId, i);
        }
    }
    auto free = [&](size_t message) { return ledger.rowOfMessage[message] == IndexLedger::kNoRow; };
    auto idsAgree = [&](const IndexedMessage& row, size_t message) {
        return row.messageId.empty() || mailbox[message].messageId.empty() ||
               NormalizeMessageId(row.messageId) == mailbox[message].messageId;
    };
    for (size_t r = 0; r < index.messages.size(); ++r) {
        const IndexedMessage& row = index.messages[r];
        size_t match = IndexLedger::kNoRow;
        if (const auto name = byFileName.find(row.storeToken); name != byFileName.end()) {
            if (free(name->second) && idsAgree(row, name->second)) {
                match = name->second;
            }
        } else if (const auto offset = row.StoreOffset()) {
            const auto found = byOffset.find(*offset);
            if (found != byOffset.end() && free(found->second) && idsAgree(row, found->second)) {
                match = found->second;
            }
        }
        if (match == IndexLedger::kNoRow && !row.messageId.empty()) {
            const auto [first, last] = byId.equal_range(NormalizeMessageId(row.messageId));
            for (auto it = first; it != last; ++it) {
                if (free(it->second)) {
                    match = it->second;
                    break;
                }
            }
        }
        if (match != IndexLedger::kNoRow) {
            ledger.rowOfMessage[match] = r;
        } else if (!row.Expunged()) {
            ledger.indexOnly.push_back(r);
        }
    }
    return ledger;
}

std::vector<uint64_t> IndexedMessageStarts(const MessageIndex& index) {
    std::vector<uint64_t> starts;
    for (const IndexedMessage& row : index.messages) {
        if (const auto offset = row.StoreOffset()) {
            starts.push_back(*offset);
        }
    }
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return starts;
}

std::vector<std::string> MailboxesOnlyIndexed(const std::string& folder) {
    std::vector<std::string> missing;
    std::vector<DirectoryEntry> entries;
    if (!ListDirectory(folder, entries)) {
        return missing;
    }
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    for (const DirectoryEntry& entry : entries) {
        const std::string_view name = entry.name;
        if (entry.kind != EntryKind::File || name.size() <= kIndexSuffix.size() ||
            !name.ends_with(kIndexSuffix)) {
            continue;
        }
        const std::string mailbox =
            folder + "/" + std::string(name.substr(0, name.size() - kIndexSuffix.size()));
        const EntryKind kind = KindOfPath(mailbox);
        bool gone = kind == EntryKind::Other;
        if (kind == EntryKind::File) {
            gone = RegularFileSizeAt(mailbox) == 0;
        } else if (kind == EntryKind::Folder) {
            // A one-file-per-message folder with no message left; a folder without cur/ holds
            // other folders (a server's), not messages.
            std::vector<DirectoryEntry> messages;
            gone = KindOfPath(mailbox + "/cur") == EntryKind::Folder &&
                   ListDirectory(mailbox + "/cur", messages) && messages.empty();
        }
        if (gone) {
            missing.push_back(mailbox);
        }
    }
    return missing;
}

bool IndexRemembersMessages(const std::string& indexPath) {
    const MessageIndex index = ReadMessageIndex(indexPath);
    return index.ok && std::any_of(index.messages.begin(), index.messages.end(),
                                   [](const IndexedMessage& row) { return !row.Expunged(); });
}
