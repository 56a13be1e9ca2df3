#pragma once

#include <string>

#include "engine/mime/CMimeCodeBase.h"

// Decodes RFC 2047 encoded words ("=?charset?B?text?=", "=?charset?Q?text?=") inside a header
// value to bytes; no charset conversion happens here. Text outside encoded words is copied,
// folds included, except that blanks between two encoded words vanish (RFC 2047 6.2). Only the
// first encoded word's charset is recorded: a value mixing charsets reports the first.
// An encoded word with a letter other than B or Q is copied as plain text.
class CMimeEncodedWord final : public CMimeCodeBase {
public:
    // Charset of the first encoded word of the last decode; empty when there was none.
    [[nodiscard]] const std::string& GetCharset() const { return m_charset; }
    // 'b' or 'q' of that first word; 0 when there was none.
    [[nodiscard]] char EncodingLetter() const { return m_encodingLetter; }

protected:
    int64_t DecodeTo(char* buffer, int64_t capacity) override;

private:
    char m_encodingLetter = 0;
    std::string m_charset;
};
