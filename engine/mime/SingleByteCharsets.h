#pragma once

#include <string>
#include <string_view>

// Single-byte charsets that mail names and that the system converters do not all know, decoded
// here from fixed tables so that every platform reads them alike: the Mac charsets of older Mac
// mail programs (glibc's iconv has no Greek, Turkish, Croatian or Romanian Mac table) and
// ISO 8859-16 (Windows has no code page for it). Thread-safe.
namespace SingleByteCharsets {

// Decodes bytes in the charset named by decoder (the name the label table gives: "X-MAC-CE",
// "X-MAC-GREEK", "X-MAC-TURKISH", "X-MAC-ICELANDIC", "X-MAC-CROATIAN", "X-MAC-ROMANIAN",
// "ISO-8859-16") into UTF-8 in out. False, out untouched, when decoder names none of them.
[[nodiscard]] bool ToUtf8(std::string_view decoder, std::string_view bytes, std::string& out);

}  // namespace SingleByteCharsets
