#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Character classes shared by the MIME parser and the codecs. Only the 128 ASCII values are
// classified; a byte of 0x80 or above belongs to no class and counts only as non-ASCII.
namespace MimeChar {

namespace detail {
inline constexpr uint8_t kWhitespace = 1;
inline constexpr uint8_t kSpecial = 2;
inline constexpr uint8_t kHexDigit = 4;

struct CTable {
    uint8_t bits[128] = {};
    constexpr CTable() {
        bits[0x20] |= kWhitespace;
        for (int c = 0x09; c <= 0x0D; ++c) {
            bits[c] |= kWhitespace;
        }
        // RFC 5322 specials plus "=" (not the "/" and "?" of the RFC 2045 tspecials).
        for (char c : {'(', ')', '<', '>', ',', ';', ':', '\\', '.', '[', ']', '=', '"', '@'}) {
            bits[static_cast<uint8_t>(c)] |= kSpecial;
        }
        for (int c = '0'; c <= '9'; ++c) {
            bits[c] |= kHexDigit;
        }
        for (int c = 'A'; c <= 'F'; ++c) {
            bits[c] |= kHexDigit;
        }
    }
};
inline constexpr CTable kTable;

constexpr bool Has(char c, uint8_t bit) {
    const auto b = static_cast<uint8_t>(c);
    return b < 0x80 && (kTable.bits[b] & bit) != 0;
}
}  // namespace detail

// Space and 0x09 to 0x0D (tab, LF, VT, FF, CR).
constexpr bool IsWhitespaceChar(char c) {
    return detail::Has(c, detail::kWhitespace);
}
// ( ) < > , ; : \ . [ ] = " @
constexpr bool IsSpecialChar(char c) {
    return detail::Has(c, detail::kSpecial);
}
// 0-9 and upper-case A-F only.
constexpr bool IsHexDigitChar(char c) {
    return detail::Has(c, detail::kHexDigit);
}
constexpr bool IsNonAscii(char c) {
    return static_cast<uint8_t>(c) >= 0x80;
}
// Non-ASCII bytes and bytes above 0x20 that are not special (DEL counts; controls do not).
constexpr bool IsTokenChar(char c) {
    return IsNonAscii(c) || (static_cast<uint8_t>(c) > 0x20 && !IsSpecialChar(c));
}
constexpr char ToLowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// ASCII case-insensitive comparisons of byte strings.
constexpr bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}
constexpr bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace MimeChar
