#pragma once

#include <string>
#include <string_view>

// The single-byte Macintosh charsets that mail from older Mac programs names (x-mac-ce,
// x-mac-greek, ...) and that the system converters do not all know (glibc's iconv has no Greek,
// Turkish, Croatian or Romanian Mac table). Decoded here from fixed tables, the same on every
// platform. Thread-safe.
namespace MacCharsets {

// Decodes bytes in the charset named by decoder (the name the label table gives: "X-MAC-CE",
// "X-MAC-GREEK", "X-MAC-TURKISH", "X-MAC-ICELANDIC", "X-MAC-CROATIAN", "X-MAC-ROMANIAN") into
// UTF-8 in out. False, out untouched, when decoder names none of them.
[[nodiscard]] bool ToUtf8(std::string_view decoder, std::string_view bytes, std::string& out);

}  // namespace MacCharsets
