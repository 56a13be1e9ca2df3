#include "engine/mime/CMimeEncodedWord.h"

#include <algorithm>
#include <cstring>

#include "engine/mime/CMimeCodeBase64.h"
#include "engine/mime/CMimeCodeQP.h"
#include "engine/mime/MimeChar.h"

namespace {

// First position of the two bytes a, b inside [from, end) with both bytes before end.
const char* FindPair(const char* from, const char* end, char a, char b) {
    while (from + 1 < end) {
        const auto* hit =
            static_cast<const char*>(std::memchr(from, a, static_cast<size_t>(end - from - 1)));
        if (hit == nullptr) {
            return nullptr;
        }
        if (hit[1] == b) {
            return hit;
        }
        from = hit + 1;
    }
    return nullptr;
}

bool AllWhitespace(const char* from, const char* end) {
    return std::all_of(from, end, [](char c) { return MimeChar::IsWhitespaceChar(c); });
}

}  // namespace

int64_t CMimeEncodedWord::DecodeTo(char* buffer, int64_t capacity) {
    m_charset.clear();
    m_encodingLetter = 0;
    const char* const begin = m_input;
    const char* const end = m_input + m_inputLength;
    const char* p = begin;
    int64_t n = 0;
    while (p < end && n < capacity) {
        if (end - p >= 2 && p[0] == '=' && p[1] == '?') {
            const char* q = p + 2 < end ? static_cast<const char*>(std::memchr(
                                              p + 2, '?', static_cast<size_t>(end - p - 2)))
                                        : nullptr;
            if (q != nullptr && q + 3 < end && q[2] == '?') {
                const char letter = MimeChar::ToLowerAscii(q[1]);
                if (letter == 'b' || letter == 'q') {
                    const char* text = q + 3;
                    const char* close = FindPair(text, end, '?', '=');
                    const char* textEnd = close != nullptr ? close : end;
                    if (m_charset.empty()) {
                        m_charset.assign(p + 2, q);
                        m_encodingLetter = letter;
                    }
                    const int64_t room = capacity - n;
                    n += letter == 'b'
                             ? CMimeCodeBase64::Decode(text, textEnd - text, buffer + n, room)
                             : CMimeCodeQP::Decode(text, textEnd - text, buffer + n, room, true);
                    p = close != nullptr ? close + 2 : end;
                    continue;
                }
            }
        }
        // Plain text up to the next "=?" after p + 1.
        const char* next = FindPair(std::min(p + 1, end), end, '=', '?');
        const char* segmentEnd = next != nullptr ? next : end;
        if (!(next != nullptr && p != begin && AllWhitespace(p, segmentEnd))) {
            const int64_t count = std::min<int64_t>(segmentEnd - p, capacity - n);
            std::memcpy(buffer + n, p, static_cast<size_t>(count));
            n += count;
        }
        p = segmentEnd;
    }
    return n;
}
