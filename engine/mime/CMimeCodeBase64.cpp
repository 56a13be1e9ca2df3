#include "engine/mime/CMimeCodeBase64.h"

#include <array>
#include <cstdint>

namespace {

constexpr uint8_t kInvalid = 0xFF;
constexpr uint8_t kPad = 0xFE;

constexpr std::array<uint8_t, 256> MakeTable() {
    std::array<uint8_t, 256> table{};
    table.fill(kInvalid);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (uint8_t v = 0; v < 64; ++v) {
        table[static_cast<uint8_t>(alphabet[v])] = v;
    }
    table['='] = kPad;
    return table;
}
constexpr std::array<uint8_t, 256> kValues = MakeTable();

}  // namespace

int64_t CMimeCodeBase64::Decode(const char* in, int64_t inLength, char* out, int64_t capacity) {
    int64_t n = 0;
    unsigned kept = 0;
    unsigned count = 0;
    for (int64_t i = 0; i < inLength && n < capacity; ++i) {
        const uint8_t v = kValues[static_cast<uint8_t>(in[i])];
        if (v == kPad) {
            break;
        }
        if (v == kInvalid) {
            continue;
        }
        switch (count++ & 3u) {
            case 0:
                kept = (static_cast<unsigned>(v) << 2) & 0xFFu;
                break;
            case 1:
                out[n++] = static_cast<char>(kept | (v >> 4));
                kept = (static_cast<unsigned>(v) << 4) & 0xFFu;
                break;
            case 2:
                out[n++] = static_cast<char>(kept | (v >> 2));
                kept = (static_cast<unsigned>(v) << 6) & 0xFFu;
                break;
            default:
                out[n++] = static_cast<char>(kept | v);
                break;
        }
    }
    return n;
}
