#include "engine/mime/MimeParameters.h"

#include <algorithm>
#include <map>

#include "engine/base/NumberText.h"
#include "engine/mime/HeaderText.h"
#include "engine/mime/MimeChar.h"

namespace MimeParameters {

namespace {

// More sections than this are taken as hostile; a real name needs a handful.
constexpr int kMaxSections = 1000;

bool IsBlank(char c) {
    return MimeChar::IsWhitespaceChar(c);
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && IsBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

std::string PercentDecode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && HexDigitValue(s[i + 1]) >= 0 &&
            HexDigitValue(s[i + 2]) >= 0) {
            out += static_cast<char>(HexDigitValue(s[i + 1]) * 16 + HexDigitValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Splits an extended value "charset'language'text" into its charset and decoded text; a value
// without the two apostrophes is all text.
void ReadExtended(std::string_view value, bool first, Value& out, std::string& text) {
    if (first) {
        const size_t a = value.find('\'');
        const size_t b = a == std::string_view::npos ? a : value.find('\'', a + 1);
        if (b != std::string_view::npos) {
            out.charset.assign(TrimBlanks(value.substr(0, a)));
            value.remove_prefix(b + 1);
        }
    }
    text += PercentDecode(value);
}

// How an attribute relates to the wanted name: not at all, the plain name, "name*", or a
// section "name*N" / "name*N*".
enum class Form { Other, Plain, Extended, Section };

Form Classify(std::string_view attribute, std::string_view name, int& section, bool& extended) {
    if (attribute.size() < name.size() ||
        !MimeChar::EqualsNoCase(attribute.substr(0, name.size()), name)) {
        return Form::Other;
    }
    std::string_view rest = attribute.substr(name.size());
    if (rest.empty()) {
        return Form::Plain;
    }
    if (rest.front() != '*') {
        return Form::Other;
    }
    rest.remove_prefix(1);
    if (rest.empty()) {
        return Form::Extended;
    }
    extended = rest.back() == '*';
    if (extended) {
        rest.remove_suffix(1);
    }
    if (rest.empty() || rest.size() > 3) {
        return Form::Other;
    }
    section = 0;
    for (const char c : rest) {
        if (c < '0' || c > '9') {
            return Form::Other;
        }
        section = section * 10 + (c - '0');
    }
    return section < kMaxSections ? Form::Section : Form::Other;
}

// The inside of a quoted string: each quoted-pair "\x" is x (RFC 5322 3.2.1, RFC 2045 5.1).
std::string Unquote(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            ++i;
        }
        out += raw[i];
    }
    return out;
}

struct Section {
    std::string value;
    bool extended = false;
};

}  // namespace

bool Find(std::string_view rawValue, std::string_view name, Value& out) {
    out = {};
    std::string unfolded;
    std::string_view s = rawValue;
    if (s.find_first_of("\r\n") != std::string_view::npos) {
        unfolded = HeaderText::Unfold(rawValue);
        s = unfolded;
    }
    bool plainFound = false;
    std::string plain;
    bool extendedFound = false;
    std::string extendedValue;
    std::map<int, Section> sections;

    size_t p = s.find(';');
    while (p != std::string_view::npos && p < s.size()) {
        while (p < s.size() && (IsBlank(s[p]) || s[p] == ';')) {
            ++p;
        }
        if (p >= s.size()) {
            break;
        }
        const size_t eq = s.find_first_of("=;", p);
        if (eq == std::string_view::npos || s[eq] == ';') {
            p = eq;  // an attribute without a value
            continue;
        }
        const std::string_view attribute = TrimBlanks(s.substr(p, eq - p));
        size_t v = eq + 1;
        while (v < s.size() && IsBlank(s[v])) {
            ++v;
        }
        // The value's extent; its bytes are copied only for the wanted parameter.
        std::string_view raw;
        bool quoted = false;
        if (v < s.size() && s[v] == '"') {
            quoted = true;
            size_t i = v + 1;
            while (i < s.size() && s[i] != '"') {
                i += s[i] == '\\' && i + 1 < s.size() ? size_t{2} : size_t{1};
            }
            raw = s.substr(v + 1, std::min(i, s.size()) - v - 1);
            p = i < s.size() ? s.find(';', i + 1) : std::string_view::npos;
        } else {
            const size_t semicolon = s.find(';', v);
            raw = TrimBlanks(s.substr(
                v, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - v));
            p = semicolon;
        }
        const auto value = [raw, quoted] { return quoted ? Unquote(raw) : std::string(raw); };
        int section = 0;
        bool extended = false;
        switch (Classify(attribute, name, section, extended)) {
            case Form::Plain:
                if (!plainFound) {
                    plainFound = true;
                    plain = value();
                }
                break;
            case Form::Extended:
                if (!extendedFound) {
                    extendedFound = true;
                    extendedValue = value();
                }
                break;
            case Form::Section:
                sections.try_emplace(section, Section{value(), extended});
                break;
            case Form::Other:
                break;
        }
    }

    if (extendedFound) {
        ReadExtended(extendedValue, true, out, out.bytes);
        return true;
    }
    if (!sections.empty() && sections.begin()->first == 0) {
        int expected = 0;
        for (const auto& [number, part] : sections) {
            if (number != expected++) {
                break;
            }
            if (part.extended) {
                ReadExtended(part.value, number == 0, out, out.bytes);
            } else {
                out.bytes += part.value;
            }
        }
        return true;
    }
    if (plainFound) {
        out.bytes = std::move(plain);
        return true;
    }
    return false;
}

}  // namespace MimeParameters
