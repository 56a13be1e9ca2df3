#include "engine/mime/MozillaStatus.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <span>

namespace {

constexpr std::string_view kFieldName = "x-mozilla-status";

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

bool IsFieldNamed(std::string_view line, std::string_view lowerName, std::string_view& value) {
    if (line.size() <= lowerName.size()) {
        return false;
    }
    for (size_t i = 0; i < lowerName.size(); ++i) {
        const char c = line[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != lowerName[i]) {
            return false;
        }
    }
    size_t at = lowerName.size();
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
        ++at;  // blanks before the colon (RFC 5322 section 4.5)
    }
    if (at == line.size() || line[at] != ':') {
        return false;  // another name that starts the same ("X-Mozilla-Status2")
    }
    value = line.substr(at + 1);
    return true;
}

}  // namespace

MozillaStatus MozillaStatus::FromValue(std::string_view value) {
    while (!value.empty() && IsBlank(value.front())) {
        value.remove_prefix(1);
    }
    while (!value.empty() && IsBlank(value.back())) {
        value.remove_suffix(1);
    }
    uint32_t flags = 0;
    const char* const end = value.data() + value.size();
    if (value.empty() || value.size() > 8) {
        return {};
    }
    const auto [stop, error] = std::from_chars(value.data(), end, flags, 16);
    if (error != std::errc() || stop != end) {
        return {};
    }
    return {flags};
}

MozillaStatus MozillaStatus::FromHeader(std::string_view message) {
    size_t at = message.find_first_not_of('\0');
    bool firstLine = true;
    while (at < message.size()) {
        size_t eol = message.find('\n', at);
        eol = eol == std::string_view::npos ? message.size() : eol;
        std::string_view line = message.substr(at, eol - at);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() && !firstLine) {
            break;  // the end of the header block
        }
        std::string_view value;
        if (IsFieldNamed(line, kFieldName, value)) {
            return FromValue(value);
        }
        firstLine = false;
        at = eol + 1;
    }
    return {};
}

MozillaStatus MozillaStatus::ReadFrom(ByteReader& source, const MessageSpan& span) {
    constexpr size_t kHead = 8192;
    std::array<std::byte, kHead> head;
    const auto want = static_cast<size_t>(std::min<uint64_t>(span.length, head.size()));
    size_t got = 0;
    while (got < want) {
        const int64_t n =
            source.ReadAt(span.offset + got, std::span(head).subspan(got, want - got));
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    return FromHeader({reinterpret_cast<const char*>(head.data()), got});
}
