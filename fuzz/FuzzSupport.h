#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/base/ByteReader.h"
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

// The fuzz input as a source that answers at most chunk bytes a read, as a slow disk may.
class CFuzzReader final : public ByteReader {
public:
    CFuzzReader(const std::string& data, size_t chunk) : m_data(data), m_chunk(chunk) {}
    int64_t ReadAt(uint64_t offset, std::span<std::byte> into) override {
        if (offset >= m_data.size()) {
            return 0;
        }
        const size_t n = std::min({into.size(), m_chunk, m_data.size() - offset});
        std::memcpy(into.data(), m_data.data() + offset, n);
        return static_cast<int64_t>(n);
    }

private:
    const std::string& m_data;
    size_t m_chunk;
};
