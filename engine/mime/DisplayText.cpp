#include "engine/mime/DisplayText.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "engine/mime/MimeChar.h"
#include "engine/platform/Charset.h"

namespace {

// Charset names are letters, digits and a few punctuation bytes; anything else (an option
// suffix such as "//IGNORE", a path, an empty name) is not handed to iconv.
bool IsPlausibleCharsetName(std::string_view name) {
    return !name.empty() && name.size() <= 40 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_' || c == '.' || c == ':';
    });
}

// Charsets in which plain ASCII bytes may mean something else.
bool AsciiMayDiffer(std::string_view charset) {
    for (std::string_view prefix :
         {"utf-7", "utf7", "utf-16", "utf16", "utf-32", "utf32", "ucs", "unicode", "hz"}) {
        if (MimeChar::StartsWithNoCase(charset, prefix)) {
            return true;
        }
    }
    return false;
}

bool IsPlainAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) {
        const auto b = static_cast<uint8_t>(c);
        return b < 0x80 && b != 0x1B;  // ESC opens the ISO-2022 shifts
    });
}

bool ConvertWithIconv(std::string_view bytes, std::string_view charset, std::string& out) {
    return ConvertToUtf8(bytes, charset, out) && IsValidUtf8(out);
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        const auto b = static_cast<uint8_t>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        size_t len = 0;
        uint32_t cp = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
            cp = b & 0x1Fu;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            cp = b & 0x0Fu;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            cp = b & 0x07u;
        } else {
            return false;
        }
        if (n - i < len) {
            return false;
        }
        for (size_t k = 1; k < len; ++k) {
            const auto c = static_cast<uint8_t>(bytes[i + k]);
            if ((c & 0xC0u) != 0x80u) {
                return false;
            }
            cp = (cp << 6) | (c & 0x3Fu);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += len;
    }
    return true;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
    static constexpr uint16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (const char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        const uint32_t cp = b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b;
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0u | (cp >> 6));
            out += static_cast<char>(0x80u | (cp & 0x3Fu));
        } else {
            out += static_cast<char>(0xE0u | (cp >> 12));
            out += static_cast<char>(0x80u | ((cp >> 6) & 0x3Fu));
            out += static_cast<char>(0x80u | (cp & 0x3Fu));
        }
    }
    return out;
}

std::string ToDisplayText(std::string_view bytes, std::string_view charset) {
    const bool named = IsPlausibleCharsetName(charset);
    if (IsPlainAscii(bytes) && !(named && AsciiMayDiffer(charset))) {
        return std::string(bytes);
    }
    if (named) {
        std::string out;
        if (ConvertWithIconv(bytes, charset, out)) {
            return out;
        }
    }
    if (IsValidUtf8(bytes)) {
        return std::string(bytes);
    }
    return Windows1252ToUtf8(bytes);
}
