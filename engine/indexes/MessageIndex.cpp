#include "engine/indexes/MessageIndex.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <new>

#include "engine/base/NumberText.h"
#include "engine/indexes/MorkDocument.h"
#include "engine/mime/HeaderText.h"
#include "engine/platform/Directory.h"
#include "engine/platform/FileIo.h"

namespace {

constexpr std::string_view kMessageScope = "ns:msg:db:row:scope:msgs:all";
constexpr std::string_view kMessageKind = "ns:msg:db:table:kind:msgs";
constexpr std::string_view kFolderScope = "ns:msg:db:row:scope:dbfolderinfo:all";
constexpr std::string_view kFolderKind = "ns:msg:db:table:kind:dbfolderinfo";
// Far beyond any real index (a million messages take about 350 MB): refused rather than read.
constexpr uint64_t kLargestIndex = uint64_t{4} << 30;

uint64_t Hex(std::string_view text) {
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() ? value : 0;
}

// The columns the message list and the ledger use, by their name indexes in one document.
struct Columns {
    explicit Columns(const MorkDocument& doc)
        : subject(doc.FindName("subject")),
          sender(doc.FindName("sender")),
          recipients(doc.FindName("recipients")),
          ccList(doc.FindName("ccList")),
          messageId(doc.FindName("message-id")),
          date(doc.FindName("date")),
          size(doc.FindName("size")),
          flags(doc.FindName("flags")),
          storeToken(doc.FindName("storeToken")),
          numLines(doc.FindName("numLines")),
          keywords(doc.FindName("keywords")),
          preview(doc.FindName("preview")),
          charset(doc.FindName("msgCharSet")) {}
    uint32_t subject, sender, recipients, ccList, messageId, date, size, flags, storeToken,
        numLines, keywords, preview, charset;
};

IndexedMessage MessageFromRow(const MorkDocument::Row& row, const Columns& columns) {
    IndexedMessage message;
    message.key = row.id;
    for (const MorkDocument::Cell& cell : row.cells) {
        const uint32_t c = cell.column;
        const std::string_view v = cell.value;
        if (c == columns.subject) {
            message.subject = v;
        } else if (c == columns.sender) {
            message.sender = v;
        } else if (c == columns.recipients) {
            message.recipients = v;
        } else if (c == columns.ccList) {
            message.ccList = v;
        } else if (c == columns.messageId) {
            message.messageId = v;
        } else if (c == columns.date) {
            message.date = static_cast<int64_t>(Hex(v) & 0x7FFFFFFFFFFFFFFFull);
        } else if (c == columns.size) {
            message.size = Hex(v);
        } else if (c == columns.flags) {
            message.flags = static_cast<uint32_t>(Hex(v) & 0xFFFFFFFFu);
        } else if (c == columns.storeToken) {
            message.storeToken = v;
        } else if (c == columns.numLines) {
            message.numLines = Hex(v);
        } else if (c == columns.keywords) {
            message.keywords = v;
        } else if (c == columns.preview) {
            message.preview = v;
        } else if (c == columns.charset) {
            message.charset = v;
        }
    }
    return message;
}

IndexedFolder FolderFromRow(const MorkDocument& doc, const MorkDocument::Row& row) {
    IndexedFolder folder;
    auto hex = [&](std::string_view name) {
        const std::string_view* value = MorkDocument::CellValue(row, doc.FindName(name));
        return value != nullptr ? Hex(*value) : 0;
    };
    if (const std::string_view* name = MorkDocument::CellValue(row, doc.FindName("mailboxName"))) {
        folder.mailboxName = *name;
    }
    folder.messageCount = hex("numMsgs");
    folder.unreadCount = hex("numNewMsgs");
    folder.folderSize = hex("folderSize");
    folder.expungedBytes = hex("expungedBytes");
    folder.folderDate = static_cast<int64_t>(hex("folderDate") & 0x7FFFFFFFFFFFFFFFull);
    folder.highWaterKey = hex("highWaterKey");
    return folder;
}

MessageIndex FromDocument(const MorkDocument& doc) {
    MessageIndex index;
    if (doc.OutOfMemory()) {
        index.reason = "not enough memory to read the index";
        return index;
    }
    if (!doc.HasMagic() && doc.Rows().empty()) {
        index.reason = "not a Thunderbird index (no Mork header)";
        return index;
    }
    index.ok = true;
    index.cut = doc.Cut();
    if (index.cut) {
        index.reason = "the index ends early; rows written after the cut are lost";
    }
    const uint32_t messageScope = doc.FindName(kMessageScope);
    const uint32_t messageKind = doc.FindName(kMessageKind);
    const uint32_t folderScope = doc.FindName(kFolderScope);
    const Columns columns(doc);
    for (const MorkDocument::Table& table : doc.Tables()) {
        if (table.kind != messageKind || table.scope != messageScope ||
            messageKind == MorkDocument::kNoName) {
            continue;
        }
        index.messages.reserve(index.messages.size() + table.rows.size());
        for (const uint32_t row : table.rows) {
            if (doc.Rows()[row].scope == messageScope) {  // rows of other scopes hold no message
                index.messages.push_back(MessageFromRow(doc.Rows()[row], columns));
            }
        }
    }
    if (folderScope != MorkDocument::kNoName) {
        if (const MorkDocument::Row* row = doc.FindRow(folderScope, 1)) {
            index.folder = FolderFromRow(doc, *row);
        }
    }
    return index;
}

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shifted = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    month = shifted < 10 ? shifted + 3 : shifted - 9;
    year = static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

std::string DisplayOrUnknown(std::string text) {
    return text.empty() ? "Unknown" : text;
}

}  // namespace

std::optional<uint64_t> IndexedMessage::StoreOffset() const {
    uint64_t offset = 0;
    const char* end = storeToken.data() + storeToken.size();
    const auto [stop, error] = std::from_chars(storeToken.data(), end, offset);
    if (storeToken.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return offset;
}

std::string IndexedMessage::FromText() const {
    return DisplayOrUnknown(HeaderText::Decode(sender, charset));
}

std::string IndexedMessage::ToText() const {
    return DisplayOrUnknown(HeaderText::Decode(recipients, charset));
}

std::string IndexedMessage::SubjectText() const {
    std::string text = HeaderText::Decode(subject, charset);
    if ((flags & kHasRe) != 0) {
        text.insert(0, "Re: ");
    }
    return DisplayOrUnknown(std::move(text));
}

std::string IndexedMessage::DateText() const {
    if (date <= 0) {
        return "Unknown";
    }
    static constexpr const char* kDays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int64_t days = date / 86400;
    const int64_t seconds = date % 86400;
    int64_t year = 0;
    unsigned month = 1;
    unsigned day = 1;
    CivilFromDays(days, year, month, day);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02u %s %lld %02lld:%02lld:%02lld +0000", kDays[days % 7],
                  day, kMonths[month - 1], static_cast<long long>(year),
                  static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

MessageIndex ReadMessageIndexBytes(std::string bytes) {
    MorkReadOptions options;
    try {
        options.rowScopes = {std::string(kMessageScope), std::string(kFolderScope)};
        options.tableKinds = {std::string(kMessageKind), std::string(kFolderKind)};
        return FromDocument(MorkDocument::Read(std::move(bytes), options));
    } catch (const std::bad_alloc&) {
        MessageIndex index;
        index.reason = "not enough memory to read the index";
        return index;
    }
}

MessageIndex ReadMessageIndex(const std::string& path) {
    MessageIndex index;
    if (KindOfPath(path) != EntryKind::File) {
        index.reason = KindOfPath(path) == EntryKind::Other && !PathExistsNoFollow(path)
                           ? OpenFailureText(path, ENOENT)
                           : path + ": not a regular file";
        return index;
    }
    // Raw: a shared read, so a running Thunderbird keeps its index; "./" keeps a bare file
    // name from being taken for a device name.
    const bool bareName = path.find_first_of("/\\") == std::string::npos;
    const FileHandle file = OpenFile(bareName ? "./" + path : path, OpenKind::Raw);
    if (!file.IsOpen()) {
        index.reason = OpenFailureText(path, errno);
        return index;
    }
    const uint64_t size = FileSize(file);
    if (size > kLargestIndex) {
        index.reason = path + ": too large for an index (" + FormatFileSize(size) + ")";
        return index;
    }
    std::string bytes;
    try {
        bytes.resize(static_cast<size_t>(size));
        size_t got = 0;
        for (;;) {
            if (got == bytes.size()) {
                if (bytes.size() >= kLargestIndex) {
                    break;
                }
                bytes.resize(bytes.size() + (1u << 16));  // it grew since its size was taken
            }
            const int64_t n = ReadFileAt(file, got, bytes.data() + got, bytes.size() - got);
            if (n < 0) {
                index.reason = "cannot read " + path;
                return index;
            }
            if (n == 0) {
                break;
            }
            got += static_cast<size_t>(n);
        }
        bytes.resize(got);
    } catch (const std::bad_alloc&) {
        index.reason = "not enough memory to read " + path;
        return index;
    }
    return ReadMessageIndexBytes(std::move(bytes));
}

std::string IndexPathFor(const std::string& mailboxPath) {
    std::string path = mailboxPath;
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();  // a message folder given as "Inbox/"
    }
    return path + ".msf";
}

std::string_view NormalizeMessageId(std::string_view id) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!id.empty() && blank(id.front())) {
        id.remove_prefix(1);
    }
    while (!id.empty() && blank(id.back())) {
        id.remove_suffix(1);
    }
    if (id.size() >= 2 && id.front() == '<' && id.back() == '>') {
        id = id.substr(1, id.size() - 2);
    }
    return id;
}
