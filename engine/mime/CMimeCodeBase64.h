#pragma once

#include "engine/mime/CMimeCodeBase.h"

// Base64 decoder (RFC 2045 6.8): whitespace and every other byte outside the alphabet are
// skipped, "=" ends the data. A trailing group of one value writes nothing.
class CMimeCodeBase64 final : public CMimeCodeBase {
public:
    static int64_t Decode(const char* in, int64_t inLength, char* out, int64_t capacity);

protected:
    [[nodiscard]] int64_t DecodedSize() const override { return m_inputLength * 3 / 4 + 2; }
    int64_t DecodeTo(char* buffer, int64_t capacity) override {
        return Decode(m_input, m_inputLength, buffer, capacity);
    }
};
