#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The moment a Date header names, in seconds since 1970-01-01 UTC, for sorting the message
// list by date. Reads RFC 5322 section 3.3 date-times and the obsolete forms of section 4.3
// that mail programs still write: an optional day name, two- and three-digit years, missing
// seconds, comments, and the named zones UT, GMT, EST ... PDT (other names count as +0000).
// Empty when the text holds no day, month, year and time.
[[nodiscard]] std::optional<int64_t> ParseMailDate(std::string_view text);
