#include "engine/mime/HtmlReferences.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <utility>

#include "engine/base/NumberText.h"
#include "engine/mime/MimeChar.h"

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

using MimeChar::StartsWithNoCase;

// The position of needle (lower case) in text at or after from, any case; npos when absent.
size_t FindNoCase(std::string_view text, std::string_view needle, size_t from) {
    for (size_t i = from; i + needle.size() <= text.size(); ++i) {
        if (Lower(text[i]) == needle[0] && StartsWithNoCase(text.substr(i), needle)) {
            return i;
        }
    }
    return std::string_view::npos;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Decodes &amp; &lt; &gt; &quot; &apos; and numeric references to ASCII; others stay as written.
std::string DecodeReferences(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '&') {
            out += value[i];
            continue;
        }
        const size_t semi = value.find(';', i);
        if (semi == std::string_view::npos || semi - i > 8) {
            out += value[i];
            continue;
        }
        const std::string_view name = value.substr(i + 1, semi - i - 1);
        char c = 0;
        if (name == "amp") {
            c = '&';
        } else if (name == "lt") {
            c = '<';
        } else if (name == "gt") {
            c = '>';
        } else if (name == "quot") {
            c = '"';
        } else if (name == "apos") {
            c = '\'';
        } else if (name.size() > 1 && name[0] == '#') {
            unsigned code = 0;
            const bool hex = name[1] == 'x' || name[1] == 'X';
            bool ok = name.size() > (hex ? 2u : 1u);
            for (size_t k = hex ? 2 : 1; ok && k < name.size(); ++k) {
                const int digit = hex ? HexDigitValue(name[k])
                                      : (name[k] >= '0' && name[k] <= '9' ? name[k] - '0' : -1);
                ok = digit >= 0 && code < 0x80;
                code = code * (hex ? 16u : 10u) + static_cast<unsigned>(digit);
            }
            if (ok && code > 0 && code < 0x80) {
                c = static_cast<char>(code);
            }
        }
        if (c == 0) {
            out += value[i];
            continue;
        }
        out += c;
        i = semi;
    }
    return out;
}

class Collector {
public:
    void Add(std::string_view raw) {
        const std::string address(Trim(raw));
        const size_t colon = address.find(':');
        const std::string_view scheme = colon == std::string::npos
                                            ? std::string_view()
                                            : std::string_view(address).substr(0, colon);
        if (StartsWithNoCase(scheme, "cid") && scheme.size() == 3) {
            std::string id = PercentDecoded(std::string_view(address).substr(colon + 1));
            if (id.size() >= 2 && id.front() == '<' && id.back() == '>') {
                id = id.substr(1, id.size() - 2);
            }
            AddOnce(m_found.contentIds, std::move(id));
            return;
        }
        const bool remote = address.starts_with("//") ||
                            (scheme.size() == 4 && StartsWithNoCase(scheme, "http")) ||
                            (scheme.size() == 5 && StartsWithNoCase(scheme, "https")) ||
                            (scheme.size() == 3 && StartsWithNoCase(scheme, "ftp"));
        if (remote) {
            AddOnce(m_found.remote, address);
        }
    }

    // A style sheet's url(...) and @import "..." targets, in the order they are written.
    void AddFromCss(std::string_view css) {
        std::vector<std::pair<size_t, std::string_view>> targets;
        for (size_t at = FindNoCase(css, "url(", 0); at != std::string_view::npos;
             at = FindNoCase(css, "url(", at + 4)) {
            const size_t end = css.find(')', at + 4);
            std::string_view inner = Trim(css.substr(
                at + 4, end == std::string_view::npos ? std::string_view::npos : end - at - 4));
            if (inner.size() >= 2 && (inner.front() == '"' || inner.front() == '\'') &&
                inner.back() == inner.front()) {
                inner = inner.substr(1, inner.size() - 2);
            }
            targets.emplace_back(at, inner);
        }
        for (size_t at = FindNoCase(css, "@import", 0); at != std::string_view::npos;
             at = FindNoCase(css, "@import", at + 7)) {
            size_t p = at + 7;
            while (p < css.size() && IsSpace(css[p])) {
                ++p;
            }
            if (p < css.size() && (css[p] == '"' || css[p] == '\'')) {
                const size_t close = css.find(css[p], p + 1);
                if (close != std::string_view::npos) {
                    targets.emplace_back(at, css.substr(p + 1, close - p - 1));
                }
            }
        }
        std::sort(targets.begin(), targets.end());
        for (const auto& target : targets) {
            Add(target.second);
        }
    }

    // Each candidate of a srcset: an address, then an optional width or density.
    void AddFromSrcset(std::string_view srcset) {
        size_t p = 0;
        while (p < srcset.size()) {
            while (p < srcset.size() && (IsSpace(srcset[p]) || srcset[p] == ',')) {
                ++p;
            }
            size_t end = p;
            while (end < srcset.size() && !IsSpace(srcset[end])) {
                ++end;
            }
            std::string_view address = srcset.substr(p, end - p);
            // A comma right after the address ends the candidate; else its descriptor runs to
            // the next comma.
            if (address.ends_with(',')) {
                address.remove_suffix(1);
                Add(address);
                p = end;
                continue;
            }
            Add(address);
            const size_t comma = srcset.find(',', end);
            p = comma == std::string_view::npos ? srcset.size() : comma + 1;
        }
    }

    HtmlReferences Take() { return std::move(m_found); }

private:
    static std::string PercentDecoded(std::string_view text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
                HexDigitValue(text[i + 2]) >= 0) {
                out +=
                    static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
                i += 2;
            } else {
                out += text[i];
            }
        }
        return out;
    }

    // Once each, in order; the set keeps a body of many thousand addresses linear.
    void AddOnce(std::vector<std::string>& list, std::string value) {
        if (!value.empty() &&
            m_seen.insert((&list == &m_found.remote ? "r" : "c") + value).second) {
            list.push_back(std::move(value));
        }
    }

    HtmlReferences m_found;
    std::unordered_set<std::string> m_seen;
};

bool IsNameChar(char c) {
    return !IsSpace(c) && c != '=' && c != '>' && c != '/' && c != '<' && c != '"' && c != '\'';
}

// Reads the attributes of the tag whose name ends at p; returns the position after the tag.
size_t ReadTag(std::string_view html, size_t p, std::string_view tag, Collector& found) {
    static constexpr std::array<std::string_view, 6> kLoading = {"src",    "background", "poster",
                                                                 "lowsrc", "dynsrc",     "data"};
    const bool stylesheetLink = tag == "link";
    std::string linkRel;
    std::string linkHref;
    while (p < html.size() && html[p] != '>') {
        if (!IsNameChar(html[p])) {
            ++p;
            continue;
        }
        const size_t nameStart = p;
        while (p < html.size() && IsNameChar(html[p])) {
            ++p;
        }
        std::string name(html.substr(nameStart, p - nameStart));
        std::transform(name.begin(), name.end(), name.begin(), Lower);
        size_t q = p;
        while (q < html.size() && IsSpace(html[q])) {
            ++q;
        }
        if (q >= html.size() || html[q] != '=') {
            continue;
        }
        ++q;
        while (q < html.size() && IsSpace(html[q])) {
            ++q;
        }
        std::string_view value;
        if (q < html.size() && (html[q] == '"' || html[q] == '\'')) {
            const size_t close = html.find(html[q], q + 1);
            const size_t end = close == std::string_view::npos ? html.size() : close;
            value = html.substr(q + 1, end - q - 1);
            p = close == std::string_view::npos ? html.size() : close + 1;
        } else {
            size_t end = q;
            while (end < html.size() && !IsSpace(html[end]) && html[end] != '>') {
                ++end;
            }
            value = html.substr(q, end - q);
            p = end;
        }
        const std::string decoded = DecodeReferences(value);
        if (std::find(kLoading.begin(), kLoading.end(), name) != kLoading.end()) {
            found.Add(decoded);
        } else if (name == "srcset") {
            found.AddFromSrcset(decoded);
        } else if (name == "style") {
            found.AddFromCss(decoded);
        } else if (stylesheetLink && name == "rel") {
            linkRel = decoded;
            std::transform(linkRel.begin(), linkRel.end(), linkRel.begin(), Lower);
        } else if (stylesheetLink && name == "href") {
            linkHref = decoded;
        }
    }
    if (stylesheetLink && linkRel.find("stylesheet") != std::string::npos) {
        found.Add(linkHref);
    }
    return p < html.size() ? p + 1 : p;
}

}  // namespace

HtmlReferences FindHtmlReferences(std::string_view html) {
    Collector found;
    size_t p = 0;
    while (p < html.size()) {
        const size_t open = html.find('<', p);
        if (open == std::string_view::npos) {
            break;
        }
        if (html.substr(open).starts_with("<!--")) {
            const size_t close = html.find("-->", open + 4);
            p = close == std::string_view::npos ? html.size() : close + 3;
            continue;
        }
        size_t q = open + 1;
        while (q < html.size() && IsNameChar(html[q])) {
            ++q;
        }
        std::string tag(html.substr(open + 1, q - open - 1));
        std::transform(tag.begin(), tag.end(), tag.begin(), Lower);
        if (tag.empty()) {
            p = open + 1;
            continue;
        }
        p = ReadTag(html, q, tag, found);
        if (tag == "style") {
            const size_t close = FindNoCase(html, "</style", p);
            const size_t end = close == std::string_view::npos ? html.size() : close;
            found.AddFromCss(html.substr(p, end - p));
            p = end;
        }
    }
    return found.Take();
}
