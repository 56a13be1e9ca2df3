#pragma once

#include <cstdint>

#include "engine/base/ByteRange.h"

// One message inside a mailbox file: its first byte (its separator line's, or offset 0 for bytes
// before the first separator) and its length up to the next message (or the end of the file).
// 64-bit so that mailboxes of 4 GiB and more work. damaged: some of its bytes could not be read.
struct MessageSpan {
    uint64_t offset = 0;
    uint64_t length = 0;
    bool damaged = false;
    friend bool operator==(const MessageSpan&, const MessageSpan&) = default;
};
