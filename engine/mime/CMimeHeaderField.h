#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One header field: its name exactly as written (case kept, no trimming) and its value decoded
// from RFC 2047 encoded words into bytes. Folds stay in the value: the line break and the
// blanks that start each continuation line remain. A line without a colon has an empty name and
// the whole line as value.
class CMimeHeaderField {
public:
    // Reads one field from the line at data, with size bytes available. Returns the bytes
    // consumed (the whole field, continuation lines and final line break included), or 0 when no
    // field was read: the line is empty (the header has ended) or no line break ends it inside
    // size. Leading lines that start with a blank are skipped.
    [[nodiscard]] int64_t Parse(const char* data, int64_t size);

    [[nodiscard]] const std::string& Name() const { return m_name; }
    [[nodiscard]] const std::string& Value() const { return m_value; }
    // Charset of the value's first encoded word; empty when it has none.
    [[nodiscard]] const std::string& Charset() const { return m_charset; }

    // Locates the value of the ";"-separated parameter of that name (ASCII case-insensitive)
    // inside Value(): offset from the start of the value and length, quotes included. The name
    // is compared only where a parameter starts, so "name" never matches "filename", and the
    // RFC 2231 forms ("name*") never match. An unclosed quote gives an empty value; an
    // unquoted value runs to the first blank, control byte or ";".
    [[nodiscard]] bool FindParameter(std::string_view parameter, int64_t& offset,
                                     int64_t& length) const;
    // The parameter's value with its surrounding double quotes removed (no unescaping); out is
    // emptied when the parameter is absent.
    bool GetParameter(std::string_view parameter, std::string& out) const;

private:
    std::string m_name;
    std::string m_value;
    std::string m_charset;
};
