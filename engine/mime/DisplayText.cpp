#include "engine/mime/DisplayText.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "engine/mime/CharsetLabels.h"
#include "engine/mime/MimeChar.h"
#include "engine/mime/SingleByteCharsets.h"
#include "engine/platform/Charset.h"

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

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

void AppendCodePoint(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0u | (cp >> 6));
        out += static_cast<char>(0x80u | (cp & 0x3Fu));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0u | (cp >> 12));
        out += static_cast<char>(0x80u | ((cp >> 6) & 0x3Fu));
        out += static_cast<char>(0x80u | (cp & 0x3Fu));
    } else {
        out += static_cast<char>(0xF0u | (cp >> 18));
        out += static_cast<char>(0x80u | ((cp >> 12) & 0x3Fu));
        out += static_cast<char>(0x80u | ((cp >> 6) & 0x3Fu));
        out += static_cast<char>(0x80u | (cp & 0x3Fu));
    }
}

// Length of the valid UTF-8 sequence at i, or 0; in that case bad is the length of its maximal
// subpart (the bytes that one U+FFFD replaces, as the Encoding Standard's decoder does).
size_t Utf8SequenceAt(std::string_view bytes, size_t i, size_t& bad) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    bad = 1;
    if (b < 0x80) {
        return 1;
    }
    size_t len = 0;
    uint8_t lower = 0x80;
    uint8_t upper = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        lower = b == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        upper = b == 0xED ? 0x9F : 0xBF;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        lower = b == 0xF0 ? 0x90 : 0x80;
        upper = b == 0xF4 ? 0x8F : 0xBF;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    for (size_t k = 1; k < len; ++k) {
        if (i + k >= bytes.size()) {
            bad = k;
            return 0;
        }
        const auto c = static_cast<uint8_t>(bytes[i + k]);
        if (c < (k == 1 ? lower : 0x80) || c > (k == 1 ? upper : 0xBF)) {
            bad = k;
            return 0;
        }
    }
    return len;
}

std::string Utf8WithReplacement(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        size_t bad = 1;
        const size_t len = Utf8SequenceAt(bytes, i, bad);
        if (len > 0) {
            out.append(bytes.substr(i, len));
            i += len;
        } else {
            out += kReplacement;
            i += bad;
        }
    }
    return out;
}

// Bytes 0x80 to 0xFF map to U+F780 to U+F7FF.
std::string UserDefinedToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        AppendCodePoint(out, b < 0x80 ? b : 0xF780u + (b - 0x80u));
    }
    return out;
}

// With Replace, each byte the converter rejects becomes one U+FFFD and the conversion goes on
// after it; with Fail, the first rejected byte fails the conversion.
bool ConvertWithIconv(std::string_view bytes, std::string_view charset, InvalidBytes onError,
                      std::string& out) {
    return ConvertToUtf8(bytes, charset, onError, out) && IsValidUtf8(out);
}

// The decoder a charset label names: an iconv name, or empty when the label is unknown or
// implausible. Labels of RFC 2231 carry a language after "*" ("utf-8*en").
std::string DecoderName(std::string_view charset) {
    if (const size_t star = charset.find('*'); star != std::string_view::npos) {
        charset = charset.substr(0, star);
    }
    std::string mapped = CharsetLabels::ToIconvName(charset);
    if (!mapped.empty()) {
        return mapped;
    }
    return IsPlausibleCharsetName(charset) ? std::string(charset) : std::string();
}

// Decoders of our own, the same on every platform; false when decoder is none of them.
bool DecodeBuiltIn(std::string_view decoder, std::string_view bytes, std::string& out) {
    if (decoder == "CP1252") {
        out = Windows1252ToUtf8(bytes);
        return true;
    }
    if (decoder == "X-USER-DEFINED") {
        out = UserDefinedToUtf8(bytes);
        return true;
    }
    return SingleByteCharsets::ToUtf8(decoder, bytes, out);
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        size_t bad = 1;
        const size_t len = Utf8SequenceAt(bytes, i, bad);
        if (len == 0) {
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
        AppendCodePoint(out, b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : b);
    }
    return out;
}

std::string ToDisplayText(std::string_view bytes, std::string_view charset) {
    std::string decoder = DecoderName(charset);
    // A byte-order mark names the encoding whatever the label says (the Encoding Standard's
    // decode), and is not text.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        decoder = "UTF-8";
        bytes.remove_prefix(3);
    } else if (bytes.starts_with("\xFE\xFF")) {
        decoder = "UTF-16BE";
        bytes.remove_prefix(2);
    } else if (bytes.starts_with("\xFF\xFE")) {
        decoder = "UTF-16LE";
        bytes.remove_prefix(2);
    }
    if (decoder.empty()) {
        return UndeclaredToDisplayText(bytes, {});
    }
    if (IsPlainAscii(bytes) && !AsciiMayDiffer(decoder)) {
        return std::string(bytes);
    }
    if (decoder == "UTF-8") {
        return Utf8WithReplacement(bytes);
    }
    // 8-bit bytes in text declared ASCII (the default of RFC 2045 5.2 when nothing is declared)
    // were written in another charset: read them as undeclared (UTF-8 when they are valid).
    if (decoder == "US-ASCII") {
        return UndeclaredToDisplayText(bytes, {});
    }
    std::string out;
    if (DecodeBuiltIn(decoder, bytes, out)) {
        return out;
    }
    if (ConvertWithIconv(bytes, decoder, InvalidBytes::Replace, out)) {
        return out;
    }
    return UndeclaredToDisplayText(bytes, {});  // a charset iconv does not know
}

std::string UndeclaredToDisplayText(std::string_view bytes, std::string_view fallbackCharset) {
    if (IsValidUtf8(bytes)) {
        return std::string(bytes);
    }
    const std::string decoder = DecoderName(fallbackCharset);
    if (!decoder.empty() && decoder != "UTF-8" && decoder != "US-ASCII") {
        std::string out;
        if (DecodeBuiltIn(decoder, bytes, out)) {
            return out;
        }
        if (ConvertWithIconv(bytes, decoder, InvalidBytes::Fail, out)) {
            return out;
        }
    }
    // Valid UTF-8 up to a character cut off by the end of the text (a truncated name).
    size_t i = 0;
    size_t bad = 1;
    while (i < bytes.size()) {
        const size_t len = Utf8SequenceAt(bytes, i, bad);
        if (len == 0) {
            break;
        }
        i += len;
    }
    const std::string_view valid = bytes.substr(0, i);
    const bool hasMultiByte =
        std::any_of(valid.begin(), valid.end(), [](char c) { return MimeChar::IsNonAscii(c); });
    if (hasMultiByte && i + bad == bytes.size() && static_cast<uint8_t>(bytes[i]) >= 0xC2) {
        return std::string(bytes.substr(0, i)) + std::string(kReplacement);
    }
    return Windows1252ToUtf8(bytes);
}
