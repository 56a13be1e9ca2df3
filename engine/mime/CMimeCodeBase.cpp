#include "engine/mime/CMimeCodeBase.h"

#include <algorithm>
#include <cstring>

int64_t CMimeCodeBase::DecodeTo(char* buffer, int64_t capacity) {
    const int64_t n = std::min(capacity, m_inputLength);
    if (n <= 0) {
        return 0;
    }
    std::memcpy(buffer, m_input, static_cast<size_t>(n));
    return n;
}
