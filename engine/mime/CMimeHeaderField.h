#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One header field: its name exactly as written (case kept, no trimming), its raw value as
// written, and that value decoded from RFC 2047 encoded words into bytes. Folds stay in both
// values: the line break and the blanks that start each continuation line remain. A line
// without a colon has an empty name and the whole line as value.
class CMimeHeaderField {
public:
    // Reads one field from the line at data, with size bytes available. Returns the bytes
    // consumed (the whole field, continuation lines and final line break included), or 0 when no
    // field was read: the line is empty (the header has ended) or no line break ends it inside
    // size. Leading lines that start with a blank are skipped. A line of blanks is a fold
    // unless it ends the header block (MimeLines::EndsHeaderBlock).
    [[nodiscard]] int64_t Parse(const char* data, int64_t size);

    [[nodiscard]] const std::string& Name() const { return m_name; }
    // Whether the name is name, ASCII case-insensitively; blanks between the name and its colon
    // are obsolete syntax (RFC 5322 4.5) and do not count.
    [[nodiscard]] bool HasName(std::string_view name) const;
    // The value with its encoded words decoded to bytes (no charset conversion).
    [[nodiscard]] const std::string& Value() const { return m_hasWords ? m_value : m_raw; }
    // The value as written, for display decoding and parameter parsing.
    [[nodiscard]] const std::string& RawValue() const { return m_raw; }
    // Charset of the value's first encoded word; empty when it has none.
    [[nodiscard]] const std::string& Charset() const { return m_charset; }

    // The bytes of the ";"-separated parameter of that name (MimeParameters: RFC 2045 and
    // RFC 2231 forms, quotes removed, encoded words left in); out is emptied when the
    // parameter is absent.
    bool GetParameter(std::string_view parameter, std::string& out) const;
    // The same, with the RFC 2231 charset of the value (empty when none was given).
    bool GetParameter(std::string_view parameter, std::string& out, std::string& charset) const;

private:
    std::string m_name;
    std::string m_raw;
    std::string m_value;  // only when the raw value holds "=?"
    std::string m_charset;
    bool m_hasWords = false;
};
