#include "engine/mime/AttachmentFileName.h"

#include <array>
#include <cstdint>

namespace {

constexpr size_t kMaxNameBytes = 255;
constexpr size_t kMaxExtensionBytes = 16;

// The code point of the UTF-8 sequence at text[at] and its length; length 0 when invalid.
char32_t DecodeAt(std::string_view text, size_t at, size_t& length) {
    const auto lead = static_cast<unsigned char>(text[at]);
    length = 0;
    size_t count = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 2;
        cp = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 3;
        cp = lead & 0x0FU;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 4;
        cp = lead & 0x07U;
    } else {
        return 0;
    }
    if (at + count > text.size()) {
        return 0;
    }
    for (size_t i = 1; i < count; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0U) != 0x80U) {
            return 0;
        }
        cp = (cp << 6) | (next & 0x3FU);
    }
    // Overlong forms, surrogates and values past Unicode are invalid.
    if ((count == 3 && cp < 0x800) || (count == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    length = count;
    return cp;
}

bool IsBidiControlOrMark(char32_t cp) {
    return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2066 && cp <= 0x2069) || cp == 0xFEFF;
}

bool IsControl(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// True when the part before the first dot (blanks after it ignored) names a Windows device.
bool IsDeviceName(std::string_view name) {
    std::string stem(name.substr(0, name.find('.')));
    while (!stem.empty() && stem.back() == ' ') {
        stem.pop_back();
    }
    for (char& c : stem) {
        c = Upper(c);
    }
    static constexpr std::array<std::string_view, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
    for (const std::string_view device : kPlain) {
        if (stem == device) {
            return true;
        }
    }
    return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) &&
           stem[3] >= '1' && stem[3] <= '9';
}

// text cut to at most limit bytes, never inside a UTF-8 character (text is valid UTF-8 here).
std::string_view CutAt(std::string_view text, size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0U) == 0x80U) {
        --cut;
    }
    return text.substr(0, cut);
}

bool IsTrimmed(char c) {
    return c == ' ' || c == '.';
}

}  // namespace

std::string SafeAttachmentFileName(std::string_view name) {
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos) {
        name.remove_prefix(slash + 1);
    }
    std::string safe;
    safe.reserve(name.size());
    for (size_t at = 0; at < name.size();) {
        size_t length = 0;
        const char32_t cp = DecodeAt(name, at, length);
        if (length == 0) {
            safe += '_';
            ++at;
            continue;
        }
        if (IsBidiControlOrMark(cp)) {
            // dropped
        } else if (IsControl(cp) ||
                   (cp < 0x80 && std::string_view("<>:\"|?*").find(static_cast<char>(cp)) !=
                                     std::string_view::npos)) {
            safe += '_';
        } else {
            safe.append(name.substr(at, length));
        }
        at += length;
    }
    size_t first = 0;
    while (first < safe.size() && IsTrimmed(safe[first])) {
        ++first;
    }
    size_t last = safe.size();
    while (last > first && IsTrimmed(safe[last - 1])) {
        --last;
    }
    safe = safe.substr(first, last - first);
    if (safe.empty()) {
        return "attachment";
    }
    if (IsDeviceName(safe)) {
        safe.insert(0, 1, '_');
    }
    if (safe.size() > kMaxNameBytes) {
        const size_t dot = safe.rfind('.');
        const std::string_view extension =
            dot != std::string::npos && dot > 0 && safe.size() - dot <= kMaxExtensionBytes
                ? std::string_view(safe).substr(dot)
                : std::string_view();
        const std::string_view stem =
            std::string_view(safe).substr(0, safe.size() - extension.size());
        std::string cut(CutAt(stem, kMaxNameBytes - extension.size()));
        while (!cut.empty() && IsTrimmed(cut.back())) {
            cut.pop_back();
        }
        safe = cut + std::string(extension);
    }
    return safe;
}
