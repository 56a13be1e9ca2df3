#pragma once

#include <cstdint>

// A range of bytes [offset, offset + length) of a file.
struct ByteRange {
    uint64_t offset = 0;
    uint64_t length = 0;
    friend bool operator==(const ByteRange&, const ByteRange&) = default;
};
