#pragma once

#include <cstdint>

// One message inside a mailbox file: its separator line's first byte and its length up to the
// next separator (or the end of the file). 64-bit so that mailboxes of 4 GiB and more work.
struct MessageSpan {
    uint64_t offset = 0;
    uint64_t length = 0;
    friend bool operator==(const MessageSpan&, const MessageSpan&) = default;
};
