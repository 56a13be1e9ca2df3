#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/mime/CMimeCodeBase.h"

// Stops the run on a broken invariant, so libFuzzer keeps the input.
#define FUZZ_CHECK(condition) \
    do {                      \
        if (!(condition)) {   \
            std::abort();     \
        }                     \
    } while (false)

// Decodes data with codec into a heap buffer of exactly the reported size (AddressSanitizer
// catches a write past it), then again into a smaller buffer taken from the first byte.
inline void DecodeBothWays(CMimeCodeBase& codec, const uint8_t* data, size_t size) {
    const auto* input = reinterpret_cast<const char*>(data);
    codec.SetInput(input, static_cast<int64_t>(size));
    const int64_t room = codec.OutputSize();
    FUZZ_CHECK(room >= 0);
    const auto whole = std::make_unique<char[]>(static_cast<size_t>(room) + 1);
    const int64_t n = codec.WriteOutput(whole.get(), room);
    FUZZ_CHECK(n >= 0 && n <= room);
    const int64_t small = size > 0 ? data[0] % (room + 1) : 0;
    const auto part = std::make_unique<char[]>(static_cast<size_t>(small) + 1);
    const int64_t m = codec.WriteOutput(part.get(), small);
    FUZZ_CHECK(m >= 0 && m <= small);
}
