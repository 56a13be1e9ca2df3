#include "engine/mailbox/HeaderResync.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>

namespace HeaderResync {

namespace {

// Longest field name looked at; a longer run of name bytes is no field.
constexpr size_t kFieldName = 256;

// The fields found at the top of stored mail: Thunderbird's own (written before everything
// else), the trace fields a server prepends on delivery (RFC 5321 section 4.4), and the first
// fields of a message a mail program sends.
constexpr std::string_view kFirstFields[] = {
    "x-mozilla-status",
    "x-mozilla-status2",
    "x-mozilla-keys",
    "x-account-key",
    "x-uidl",
    "x-identity-key",
    "fcc",
    "return-path",
    "received",
    "x-received",
    "delivered-to",
    "x-original-to",
    "envelope-to",
    "dkim-signature",
    "arc-seal",
    "authentication-results",
    "from",
    "date",
    "message-id",
};

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The name of the header field line at p ("Name: value", blanks allowed before the colon as
// RFC 5322 section 4.5 keeps them); empty when the line is no field.
std::string_view FieldName(const char* p, const char* end) {
    const char* c = p;
    while (c < end && c - p < static_cast<std::ptrdiff_t>(kFieldName) && *c > ' ' && *c < 127 &&
           *c != ':') {
        ++c;
    }
    const char* nameEnd = c;
    while (c < end && (*c == ' ' || *c == '\t')) {
        ++c;
    }
    if (nameEnd == p || c == end || *c != ':') {
        return {};
    }
    return {p, static_cast<size_t>(nameEnd - p)};
}

// A folded line: a blank, then some text on the same line.
bool IsFoldedLine(const char* p, const char* eol) {
    if (p == eol || (*p != ' ' && *p != '\t')) {
        return false;
    }
    return std::any_of(p, eol, [](char c) { return c != ' ' && c != '\t' && c != '\r'; });
}

bool IsHeaderLine(const char* p, const char* eol) {
    return !FieldName(p, eol).empty() || IsFoldedLine(p, eol);
}

// The answer of LookForHeaderStart: decided, or more bytes are needed to tell.
struct Look {
    bool decided;
    uint64_t at;  // the header block start's index in the bytes, or kNotFound
};

// FindHeaderStart over the bytes read so far; ended when no more can be read.
Look LookForHeaderStart(std::string_view bytes, bool ended) {
    const char* const data = bytes.data();
    const char* const end = data + bytes.size();
    // The line at the start is the tail of a wiped line, or a whole one when the damage ended at
    // a line start: it may open the header block, but says nothing when it does not.
    bool tail = true;
    for (const char* line = data; line < end;) {
        const auto* eol =
            static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
        if (eol == nullptr) {
            return {ended, kNotFound};  // its end lies beyond what was read
        }
        const char* const next = eol + 1;
        const std::string_view name = FieldName(line, eol);
        if (!name.empty() && IsFirstFieldName(name) && next < end) {
            const auto* nextEol =
                static_cast<const char*>(std::memchr(next, '\n', static_cast<size_t>(end - next)));
            if (nextEol == nullptr && !ended) {
                return {false, kNotFound};
            }
            if (IsHeaderLine(next, nextEol != nullptr ? nextEol : end)) {
                return {true, static_cast<uint64_t>(line - data)};
            }
        }
        if (!tail && name.empty() && !IsFoldedLine(line, eol)) {
            return {true, kNotFound};  // a blank line, zero bytes or text: a body
        }
        tail = false;
        line = next;
    }
    return {ended, kNotFound};
}

}  // namespace

bool IsFirstFieldName(std::string_view name) {
    return std::any_of(std::begin(kFirstFields), std::end(kFirstFields), [name](auto field) {
        return field.size() == name.size() &&
               std::equal(field.begin(), field.end(), name.begin(),
                          [](char a, char b) { return a == Lower(b); });
    });
}

uint64_t FindHeaderStart(ByteReader& reader, uint64_t from, uint64_t limit) {
    if (from >= limit) {
        return kNotFound;
    }
    const auto want = static_cast<size_t>(std::min(limit - from, kReach));
    const std::unique_ptr<char[]> buffer(new (std::nothrow) char[want]);
    if (buffer == nullptr) {
        return kNotFound;
    }
    // Read a little first and more only while the lines read leave the answer open: a body
    // after the damage is told after its second line, so zero runs in text cost little.
    size_t got = 0;
    for (size_t goal = std::min<size_t>(want, 4096);; goal = std::min(want, goal * 4)) {
        while (got < goal) {
            const int64_t n = reader.ReadAt(
                from + got, {reinterpret_cast<std::byte*>(buffer.get() + got), goal - got});
            if (n <= 0) {
                break;
            }
            got += static_cast<size_t>(n);
        }
        const bool ended = got < goal || got == want;  // nothing more may be read
        const Look look = LookForHeaderStart({buffer.get(), got}, ended);
        if (look.decided) {
            return look.at == kNotFound ? kNotFound : from + look.at;
        }
    }
}

uint64_t FindBlankLine(ByteReader& reader, uint64_t spanStart, uint64_t from, uint64_t to) {
    std::array<std::byte, 16384> chunk{};
    uint64_t at = std::max(spanStart, from >= 2 ? from - 2 : 0);
    // 0: inside a line; 1: right after a LF; 2: after a LF and a CR.
    int state = 0;
    while (at < to) {
        const int64_t n = reader.ReadAt(
            at,
            std::span(chunk).first(static_cast<size_t>(std::min<uint64_t>(chunk.size(), to - at))));
        if (n <= 0) {
            return kNotFound;
        }
        for (int64_t i = 0; i < n; ++i) {
            const auto c = static_cast<char>(chunk[static_cast<size_t>(i)]);
            const uint64_t pos = at + static_cast<uint64_t>(i);
            if (c == '\n') {
                if (state != 0 && pos >= from) {
                    return pos + 1;
                }
                state = 1;
            } else {
                state = c == '\r' && state == 1 ? 2 : 0;
            }
        }
        at += static_cast<uint64_t>(n);
    }
    return kNotFound;
}

}  // namespace HeaderResync
