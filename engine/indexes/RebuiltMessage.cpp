#include "engine/indexes/RebuiltMessage.h"

#include <cerrno>
#include <functional>
#include <new>
#include <unordered_set>

#include "engine/indexes/MessageIndex.h"
#include "engine/mailbox/MailboxRef.h"
#include "engine/mailbox/OutputLayout.h"
#include "engine/platform/OutputFiles.h"

namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kRebuiltSuffix = " (rebuilt from search index)";

bool IsAscii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

std::string Base64(std::string_view bytes) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t n = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16 |
                           static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += kAlphabet[n >> 6 & 63];
        out += kAlphabet[n & 63];
    }
    if (i < bytes.size()) {
        uint32_t n = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
        if (i + 1 < bytes.size()) {
            n |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        }
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += i + 1 < bytes.size() ? kAlphabet[n >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

// Text as RFC 2047 encoded words ("=?UTF-8?B?...?="), each at most 75 characters, never
// splitting a UTF-8 character; ASCII text stays as it is.
std::string EncodedWords(std::string_view text) {
    if (IsAscii(text)) {
        return std::string(text);
    }
    // 48 base64 characters inside the 12 of the frame: a line with a field name of up to 17
    // characters stays within 78.
    constexpr size_t kChunk = 36;
    std::string out;
    while (!text.empty()) {
        size_t take = std::min(kChunk, text.size());
        while (take < text.size() && take > 0 &&
               (static_cast<unsigned char>(text[take]) & 0xC0) == 0x80) {
            --take;  // a continuation byte: the character starts before the cut
        }
        if (take == 0) {
            take = std::min(kChunk, text.size());
        }
        if (!out.empty()) {
            out += "\r\n ";
        }
        out += "=?UTF-8?B?" + Base64(text.substr(0, take)) + "?=";
        text.remove_prefix(take);
    }
    return out;
}

// An address list: the display names of "Name <address>" items encoded, the addresses kept.
std::string EncodedAddresses(std::string_view list) {
    if (IsAscii(list)) {
        return std::string(list);
    }
    std::string out;
    while (!list.empty()) {
        const size_t close = list.find('>');
        std::string_view item =
            list.substr(0, close == std::string_view::npos ? list.size() : close + 1);
        list.remove_prefix(item.size());
        while (!list.empty() && (list.front() == ',' || list.front() == ' ')) {
            list.remove_prefix(1);
        }
        const size_t open = item.rfind('<');
        if (!out.empty()) {
            out += ", ";
        }
        if (open == std::string_view::npos || close == std::string_view::npos) {
            out += EncodedWords(item);
            continue;
        }
        std::string_view name = item.substr(0, open);
        while (!name.empty() && name.back() == ' ') {
            name.remove_suffix(1);
        }
        if (!name.empty()) {
            out += EncodedWords(name);
            out += ' ';
        }
        out += item.substr(open);
    }
    return out;
}

// Quoted-printable (RFC 2045 6.7) of UTF-8 text, its line breaks as CR LF, lines at most 76.
std::string QuotedPrintable(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    size_t column = 0;
    auto put = [&](std::string_view piece) {
        if (column + piece.size() > 75) {
            out += "=\r\n";
            column = 0;
        }
        out += piece;
        column += piece.size();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            if (c == '\r') {
                ++i;
            }
            if (!out.empty() && column > 0 && (out.back() == ' ' || out.back() == '\t')) {
                const char blank = out.back();
                out.pop_back();
                --column;
                const char hex[] = {'=', kHex[static_cast<unsigned char>(blank) >> 4],
                                    kHex[blank & 0xF], '\0'};
                put(hex);  // a blank before a line break would be lost in transport
            }
            out += kCrLf;
            column = 0;
        } else if ((c >= 33 && c <= 126 && c != '=') || c == ' ' || c == '\t') {
            const char plain[] = {static_cast<char>(c), '\0'};
            put(plain);
        } else {
            const char hex[] = {'=', kHex[c >> 4], kHex[c & 0xF], '\0'};
            put(hex);
        }
    }
    return out;
}

std::string DateField(int64_t seconds) {
    IndexedMessage dated;
    dated.date = seconds;
    return dated.DateText();
}

// A header value on one line: line breaks inside the database's texts become blanks.
std::string OneLine(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '\r' || c == '\n' || c == '\0') {
            c = ' ';
        }
    }
    return out;
}

}  // namespace

std::string RebuildMessage(const SearchIndexedMessage& message) {
    std::string out;
    out += std::string(kRebuiltHeader) + ": search-index\r\n";
    out += "X-Mailvane-Note: " + EncodedWords(kRebuiltNote) + "\r\n";
    if (!message.author.empty()) {
        out += "From: " + EncodedAddresses(OneLine(message.author)) + "\r\n";
    }
    if (!message.recipients.empty()) {
        out += "To: " + EncodedAddresses(OneLine(message.recipients)) + "\r\n";
    }
    out += "Subject: " + EncodedWords(OneLine(message.subject)) + "\r\n";
    if (message.date > 0) {
        out += "Date: " + DateField(message.date) + "\r\n";
    }
    const std::string id = OneLine(NormalizeMessageId(message.messageId));
    if (!id.empty()) {
        out += "Message-ID: <" + id + ">\r\n";
    }
    out += "MIME-Version: 1.0\r\n";
    out += "Content-Type: text/plain; charset=UTF-8\r\n";
    out += "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    std::string body = message.body;
    if (!message.attachmentNames.empty()) {
        body += "\n\n-- Attachments (not kept by the search index) --\n";
        for (const std::string& name : message.attachmentNames) {
            body += name + "\n";
        }
    }
    out += QuotedPrintable(body);
    if (!out.ends_with(kCrLf)) {
        out += kCrLf;
    }
    return out;
}

std::vector<size_t> MissingFromMailbox(const SearchDatabase& db, std::string_view relativeFolder,
                                       const std::vector<MailboxEntry>& mailbox) {
    std::vector<size_t> missing;
    std::unordered_set<std::string_view> held;
    for (const MailboxEntry& entry : mailbox) {
        if (!entry.messageId.empty()) {
            held.insert(entry.messageId);
        }
    }
    for (size_t i = 0; i < db.messages.size(); ++i) {
        const SearchIndexedMessage& message = db.messages[i];
        if (message.deleted || FolderPathOfUri(message.folderUri) != relativeFolder) {
            continue;
        }
        if (!held.contains(NormalizeMessageId(message.messageId))) {
            missing.push_back(i);
        }
    }
    return missing;
}

std::vector<bool> IndexOnlyRowsWithText(const SearchDatabase& db, std::string_view relativeFolder,
                                        const MessageIndex& index, const IndexLedger& ledger) {
    std::unordered_set<int64_t> keys;
    std::unordered_set<std::string_view> ids;
    for (const SearchIndexedMessage& message : db.messages) {
        if (!message.deleted && FolderPathOfUri(message.folderUri) == relativeFolder) {
            keys.insert(message.messageKey);
            ids.insert(NormalizeMessageId(message.messageId));
        }
    }
    std::vector<bool> found;
    found.reserve(ledger.indexOnly.size());
    for (const size_t row : ledger.indexOnly) {
        const IndexedMessage& message = index.messages[row];
        // The Message-ID decides; the key (reassigned when a folder is rebuilt) only for a row
        // without one.
        found.push_back(message.messageId.empty()
                            ? keys.contains(static_cast<int64_t>(message.key))
                            : ids.contains(NormalizeMessageId(message.messageId)));
    }
    return found;
}

std::vector<std::string> FoldersInSearchDatabase(const SearchDatabase& db) {
    std::vector<std::string> folders;
    std::unordered_set<std::string> seen;
    for (const SearchIndexedMessage& message : db.messages) {
        std::string folder = FolderPathOfUri(message.folderUri);
        if (!folder.empty() && seen.insert(folder).second) {
            folders.push_back(std::move(folder));
        }
    }
    return folders;
}

namespace {

using MessageAt = std::function<const SearchIndexedMessage&(size_t n)>;

RebuiltSaveResult SaveRebuilt(size_t count, const MessageAt& messageAt,
                              const std::string& relativeFolder, const std::string& outputRoot) {
    RebuiltSaveResult result;
    try {
        OutputFolder root;
        if (!OpenOutputRoot(outputRoot, root, result.reason)) {
            return result;
        }
        MailboxRef mailbox;
        mailbox.relativePath = relativeFolder + std::string(kRebuiltSuffix);
        mailbox.kind = MailboxKind::ProfileMailbox;
        LayoutParent parent(root);
        if (!parent.Open(mailbox, result.reason)) {
            return result;
        }
        OutputFolder folder;
        std::string chosen;
        std::string note;
        if (!MakeUnderFreeName(
                parent.LeafName(), "folder",
                [&](const std::string& name) {
                    return folder.MakeNew(parent.Folder(), name, FolderAccess::Shared);
                },
                chosen, note)) {
            result.reason = "cannot create the output folder " + parent.Folder().Path() + "/" +
                            parent.LeafName() + ": " + OutputErrorText(errno);
            return result;
        }
        result.folder = folder.Path();
        uint64_t failed = 0;
        int lastError = 0;
        for (size_t n = 0; n < count; ++n) {
            const std::string bytes = RebuildMessage(messageAt(n));
            const std::string name = std::to_string(n) + ".eml";  // numbered as the .eml save
            const std::string part = name + ".part";
            OutputFile file;
            errno = 0;
            bool whole = file.CreateIn(folder, part) &&
                         file.Write(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size());
            whole = file.Close() && whole;
            whole = whole && folder.RenameNoReplace(part, name);
            if (whole) {
                ++result.written;
            } else {
                ++failed;
                lastError = errno;
            }
        }
        result.ok = failed == 0;
        if (!result.ok) {
            result.reason = std::to_string(failed) + " of " + std::to_string(count) +
                            " rebuilt messages could not be written to " + result.folder + ": " +
                            OutputErrorText(lastError);
        }
    } catch (const std::bad_alloc&) {
        result.ok = false;
        result.reason = "not enough memory to rebuild the messages";
    }
    return result;
}

}  // namespace

RebuiltSaveResult SaveRebuiltMessages(const SearchDatabase& db, const std::vector<size_t>& which,
                                      const std::string& relativeFolder,
                                      const std::string& outputRoot) {
    return SaveRebuilt(
        which.size(),
        [&](size_t n) -> const SearchIndexedMessage& { return db.messages[which[n]]; },
        relativeFolder, outputRoot);
}

RebuiltSaveResult SaveRebuiltMessages(const std::vector<SearchIndexedMessage>& messages,
                                      const std::string& relativeFolder,
                                      const std::string& outputRoot) {
    return SaveRebuilt(
        messages.size(), [&](size_t n) -> const SearchIndexedMessage& { return messages[n]; },
        relativeFolder, outputRoot);
}
