#pragma once

#include <cstdint>
#include <string_view>

#include "engine/base/ByteReader.h"
#include "engine/base/MessageSpan.h"

// The flags Thunderbird keeps for each stored message in the X-Mozilla-Status field of its
// header block, as hexadecimal digits ("0009": read and deleted). A message deleted in
// Thunderbird stays in the mailbox with the expunged flag until the folder is compacted.
struct MozillaStatus {
    static constexpr uint32_t kRead = 0x0001;
    static constexpr uint32_t kReplied = 0x0002;
    static constexpr uint32_t kMarked = 0x0004;  // flagged (starred) by the user
    static constexpr uint32_t kExpunged = 0x0008;

    uint32_t flags = 0;

    [[nodiscard]] bool Read() const { return (flags & kRead) != 0; }
    [[nodiscard]] bool Replied() const { return (flags & kReplied) != 0; }
    [[nodiscard]] bool Flagged() const { return (flags & kMarked) != 0; }
    // Deleted and waiting for the compaction that removes it.
    [[nodiscard]] bool Deleted() const { return (flags & kExpunged) != 0; }

    // A field value: one to eight hexadecimal digits between blanks. Anything else (an empty
    // value, a sign, a "0x", other characters) carries no flags.
    [[nodiscard]] static MozillaStatus FromValue(std::string_view value);
    // The X-Mozilla-Status field of the first header block in message (the bytes of a stored
    // message from its start; zero bytes before it and its separator line are passed over). No
    // flags when the block has no such field. Reads up to the block's end, or message's end.
    [[nodiscard]] static MozillaStatus FromHeader(std::string_view message);

    // The same for the message at span of source, from one small read of its head (Thunderbird
    // writes the field right after the separator line). An unreadable head carries no flags.
    [[nodiscard]] static MozillaStatus ReadFrom(ByteReader& source, const MessageSpan& span);

    friend bool operator==(const MozillaStatus&, const MozillaStatus&) = default;
};
