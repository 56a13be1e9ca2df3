#include "engine/mime/CFieldCodeBase.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/mime/CMimeEncodedWord.h"

int64_t CFieldCodeBase::DecodeTo(char* buffer, int64_t capacity) {
    CMimeEncodedWord words;
    words.SetInput(m_input, m_inputLength);
    int64_t n = 0;
    if (capacity >= m_inputLength) {
        // The decoded value is never longer than the input, so it can go straight to buffer.
        n = words.WriteOutput(buffer, m_inputLength);
    } else {
        std::string scratch(static_cast<size_t>(m_inputLength), '\0');
        n = std::min(words.WriteOutput(scratch.data(), m_inputLength), capacity);
        std::memcpy(buffer, scratch.data(), static_cast<size_t>(std::max<int64_t>(n, 0)));
    }
    m_charset = words.GetCharset();
    return n;
}
