#pragma once

#include "engine/mime/CMimeCodeBase.h"

// Quoted-printable decoder (RFC 2045 6.7), lenient:
// - "=" and two bytes: the first must be 0-9 or A-F; the second is taken as a hex digit masked
//   to four bits, so "=3d" decodes like "=3D";
// - "=" before a line break (CR LF or LF alone) is a soft break and vanishes;
// - "=" before any other byte is dropped and that byte kept; "=" with fewer than two bytes
//   after it ends the output;
// - "_" stays "_" (only the Q form of encoded words reads it as a blank).
class CMimeCodeQP final : public CMimeCodeBase {
public:
    // The shared decoding loop. underscoreIsBlank selects the RFC 2047 Q form.
    static int64_t Decode(const char* in, int64_t inLength, char* out, int64_t capacity,
                          bool underscoreIsBlank);

protected:
    int64_t DecodeTo(char* buffer, int64_t capacity) override {
        return Decode(m_input, m_inputLength, buffer, capacity, false);
    }
};
