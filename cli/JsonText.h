#pragma once

#include <string>
#include <string_view>

// Appends text as a JSON string literal, quotes included: '"', '\\' and every control byte are
// escaped, and a byte sequence that is not valid UTF-8 becomes U+FFFD, so the output is always
// valid UTF-8 JSON whatever the input holds.
void AppendJsonString(std::string& out, std::string_view text);
