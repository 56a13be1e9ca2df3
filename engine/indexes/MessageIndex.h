#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a Thunderbird folder's .msf index says about its messages: the rows of its message
// table (scope "ns:msg:db:row:scope:msgs:all", kind "ns:msg:db:table:kind:msgs") and its
// folder info row. The index survives when the mailbox file is cut, emptied or gone, so its
// rows tell what the mailbox held.
//
// Read once (ReadMessageIndex, on a worker: a 100 MB index takes a second or so), then a plain
// value. Nothing here throws.

// One row of the message table, as Thunderbird stored it. Texts are the raw header values
// (encoded words undecoded); numbers were stored as hex.
struct IndexedMessage {
    // The flags column (nsMsgMessageFlags).
    static constexpr uint32_t kRead = 0x1;
    static constexpr uint32_t kReplied = 0x2;
    static constexpr uint32_t kMarked = 0x4;  // flagged (starred)
    static constexpr uint32_t kExpunged = 0x8;
    static constexpr uint32_t kHasRe = 0x10;  // the subject began "Re:", stored without it
    static constexpr uint32_t kForwarded = 0x1000;
    static constexpr uint32_t kAttachment = 0x10000000;

    uint64_t key = 0;  // the row id: Thunderbird's message key in this folder
    std::string subject;
    std::string sender;
    std::string recipients;
    std::string ccList;
    std::string messageId;  // without angle brackets, as Thunderbird keeps it
    int64_t date = 0;       // seconds since 1970 UTC; 0 when the row has none
    uint64_t size = 0;      // bytes of the message without its separator line
    uint32_t flags = 0;
    // Where the message is stored: its byte offset in an mbox file (decimal), or its file name
    // in a one-file-per-message folder.
    std::string storeToken;
    uint64_t numLines = 0;
    std::string keywords;  // tags, blank-separated ("$label1 work")
    std::string preview;
    std::string charset;  // msgCharSet: the charset of raw 8-bit header text

    [[nodiscard]] bool Read() const { return (flags & kRead) != 0; }
    [[nodiscard]] bool Replied() const { return (flags & kReplied) != 0; }
    [[nodiscard]] bool Flagged() const { return (flags & kMarked) != 0; }
    [[nodiscard]] bool Expunged() const { return (flags & kExpunged) != 0; }
    [[nodiscard]] bool HasAttachment() const { return (flags & kAttachment) != 0; }
    // The storeToken as an mbox offset; empty when it is not a decimal number.
    [[nodiscard]] std::optional<uint64_t> StoreOffset() const;

    // Display texts, as the message list shows a message's: decoded, "Unknown" when empty.
    [[nodiscard]] std::string FromText() const;
    [[nodiscard]] std::string ToText() const;
    // With the "Re: " Thunderbird took off put back.
    [[nodiscard]] std::string SubjectText() const;
    // "Fri, 01 Mar 2024 15:30:00 +0000"; "Unknown" without a date.
    [[nodiscard]] std::string DateText() const;
};

// The folder info row (scope "ns:msg:db:row:scope:dbfolderinfo:all").
struct IndexedFolder {
    std::string mailboxName;
    uint64_t messageCount = 0;  // numMsgs
    uint64_t unreadCount = 0;   // numNewMsgs
    uint64_t folderSize = 0;    // bytes of the mailbox when the index was last written
    uint64_t expungedBytes = 0;
    int64_t folderDate = 0;
    uint64_t highWaterKey = 0;
};

struct MessageIndex {
    bool ok = false;     // false: the file could not be read or is no Mork file (reason)
    std::string reason;  // in words; on success a note ("the index ends early: ...")
    bool cut = false;    // the file ended inside an item: rows after the cut are lost
    std::vector<IndexedMessage> messages;  // in table order
    IndexedFolder folder;
};

// Reads the .msf file at path (opened read-only, shared).
[[nodiscard]] MessageIndex ReadMessageIndex(const std::string& path);
// The same over the file's bytes.
[[nodiscard]] MessageIndex ReadMessageIndexBytes(std::string bytes);

// The index Thunderbird keeps beside a folder: "Inbox" → "Inbox.msf"; a one-file-per-message
// folder ("Inbox/", its messages in cur/) has it beside the folder as well.
[[nodiscard]] std::string IndexPathFor(const std::string& mailboxPath);

// A Message-ID as Thunderbird keeps it: blanks and the angle brackets around it dropped.
[[nodiscard]] std::string_view NormalizeMessageId(std::string_view id);
