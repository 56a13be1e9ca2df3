#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/base/ByteReader.h"

// Reads into.size() bytes at offset as one request: a reader may hand out fewer bytes per call,
// so the read goes on until the span is full or the reader has nothing left. Returns the count
// read, or -1 when any call failed (errno as that call left it): a request fails as a whole,
// as a read of a run of sectors from a device does.
[[nodiscard]] inline int64_t ReadFully(ByteReader& reader, uint64_t offset,
                                       std::span<std::byte> into) {
    size_t done = 0;
    while (done < into.size()) {
        const int64_t n = reader.ReadAt(offset + done, into.subspan(done));
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}
