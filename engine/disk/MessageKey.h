#pragma once

#include <cstdint>
#include <string>

#include "engine/base/ByteReader.h"
#include "engine/base/MessageSpan.h"

// What makes two copies of a message the same one: its Message-ID and a hash of its body. A
// message carved from free space and one read from a mailbox file by name compare equal when
// both agree, whatever separator line, trailing blank lines or end of file surround them.
struct MessageKey {
    std::string messageId;  // the Message-ID field as written, blanks trimmed; may be empty
    uint64_t bodyHash = 0;  // FNV-1a over the body, trailing blanks and line ends left out
    // FNV-1a over the header block (without a separator line): what tells two messages without
    // a Message-ID apart, whose bodies may well be equal ("Thanks!").
    uint64_t headerHash = 0;
    bool valid = false;  // false when the message could not be read
    friend bool operator==(const MessageKey&, const MessageKey&) = default;
};

// The text two copies of one message share: the Message-ID, or the header's hash without one.
[[nodiscard]] std::string MessageIdentity(const MessageKey& key);

// Reads the message at span of reader (a leading separator line is skipped) and returns its key.
[[nodiscard]] MessageKey ReadMessageKey(ByteReader& reader, const MessageSpan& span);
