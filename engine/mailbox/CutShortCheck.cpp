#include "engine/mailbox/CutShortCheck.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "engine/base/ReadFully.h"

namespace {

constexpr uint64_t kWindow = 64 * 1024;

// The size bytes at offset, all of them; false when they cannot be read.
bool Read(ByteReader& reader, uint64_t offset, uint64_t size, std::string& out) {
    out.resize(static_cast<size_t>(size));
    return ReadFully(reader, offset, std::as_writable_bytes(std::span<char>(out))) ==
           static_cast<int64_t>(size);
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The end of the header block in text (the blank line), or npos.
size_t HeaderEnd(std::string_view text) {
    for (const std::string_view blank : {"\n\n", "\n\r\n"}) {
        if (const size_t at = text.find(blank); at != std::string_view::npos) {
            return at;
        }
    }
    return std::string_view::npos;
}

// The boundary parameter of a multipart Content-Type in header; empty when there is none.
std::string Boundary(std::string_view header) {
    std::string lower(header);
    std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
    const size_t type = lower.find("\ncontent-type:");
    if (type == std::string::npos) {
        return {};
    }
    // The field with its folded lines.
    size_t end = type + 1;
    while ((end = lower.find('\n', end + 1)) != std::string::npos && end + 1 < lower.size() &&
           (lower[end + 1] == ' ' || lower[end + 1] == '\t')) {
    }
    const std::string_view field =
        std::string_view(lower).substr(type, end == std::string::npos ? end : end - type);
    if (field.find("multipart/") == std::string_view::npos) {
        return {};
    }
    const size_t at = field.find("boundary=");
    if (at == std::string_view::npos) {
        return {};
    }
    // The original case: boundaries compare byte for byte.
    size_t from = type + at + 9;
    std::string value;
    if (from < header.size() && header[from] == '"') {
        const size_t close = header.find('"', from + 1);
        if (close == std::string_view::npos) {
            return {};
        }
        value = header.substr(from + 1, close - from - 1);
    } else {
        size_t to = from;
        while (to < header.size() && header[to] != ';' && header[to] != '\r' &&
               header[to] != '\n' && header[to] != ' ' && header[to] != '\t') {
            ++to;
        }
        value = header.substr(from, to - from);
    }
    return value;
}

// True when every line of text after the first (a separator line or a header) is a header field
// line or the fold of one, and there are some.
bool AllHeaderLines(std::string_view text) {
    size_t at = text.find('\n');
    size_t lines = 0;
    while (at != std::string_view::npos && at + 1 < text.size()) {
        const size_t start = at + 1;
        const size_t end = text.find('\n', start);
        const std::string_view line =
            text.substr(start, end == std::string_view::npos ? end : end - start);
        if (line.empty() || line == "\r") {
            return false;
        }
        if (line[0] != ' ' && line[0] != '\t') {
            const size_t colon = line.find(':');
            if (colon == 0 || colon == std::string_view::npos ||
                line.substr(0, colon).find_first_of(" \t") != std::string_view::npos) {
                return false;
            }
        }
        ++lines;
        at = end;
    }
    return lines > 0;
}

}  // namespace

std::string CutShortReason(ByteReader& reader, const MessageSpan& span) {
    if (span.length == 0) {
        return {};
    }
    std::string head;
    std::string tail;
    if (!Read(reader, span.offset, std::min(span.length, kWindow), head)) {
        return {};
    }
    const uint64_t tailSize = std::min(span.length, kWindow);
    if (!Read(reader, span.offset + span.length - tailSize, tailSize, tail)) {
        return {};
    }
    // The header block is looked for from the message's second line: the first may be its
    // separator line.
    std::string withLead = "\n" + head;
    const size_t headerEnd = HeaderEnd(withLead);
    if (headerEnd == std::string::npos) {
        // Cut inside the header only when every line is a header line: a short note without
        // one is no message cut short, and a header longer than the window is no proof.
        return span.length <= kWindow && AllHeaderLines(head)
                   ? "the last message is cut short inside its header"
                   : std::string();
    }
    const std::string boundary = Boundary(std::string_view(withLead).substr(0, headerEnd + 1));
    if (!boundary.empty() && tail.find("--" + boundary + "--") == std::string::npos) {
        return "the last message is cut short inside an attachment";
    }
    if (tail.back() != '\n' && tail.back() != '\r') {
        return "the last message is cut short mid-line";
    }
    return {};
}
