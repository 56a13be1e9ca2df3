#include "engine/mime/CMimeCodeQP.h"

#include "engine/mime/MimeChar.h"

namespace {

// Digits count from "0", everything above "9" from "A" - 10; the caller masks to four bits.
unsigned HexValue(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b <= '9' ? b - 0x30u : b - 0x37u;
}

}  // namespace

int64_t CMimeCodeQP::Decode(const char* in, int64_t inLength, char* out, int64_t capacity,
                            bool underscoreIsBlank) {
    int64_t i = 0;
    int64_t n = 0;
    while (i < inLength && n < capacity) {
        const char c = in[i++];
        if (c != '=') {
            out[n++] = underscoreIsBlank && c == '_' ? ' ' : c;
            continue;
        }
        if (inLength - i < 2) {
            break;
        }
        const char first = in[i];
        if (MimeChar::IsHexDigitChar(first)) {
            out[n++] =
                static_cast<char>((HexValue(first) * 16u + (HexValue(in[i + 1]) & 0x0Fu)) & 0xFFu);
            i += 2;
        } else if (first == '\r' && in[i + 1] == '\n') {
            i += 2;
        } else if (first == '\n') {
            ++i;  // a soft break in a mailbox written with LF line ends
        } else {
            out[n++] = first;
            ++i;
        }
    }
    return n;
}
