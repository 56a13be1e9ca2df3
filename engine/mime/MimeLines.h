#pragma once

#include <cstddef>
#include <cstring>

// Line-end helpers of the parser. A line ends in CR LF or in LF alone (mailboxes written on
// Linux and macOS); a CR alone does not end a line.
namespace MimeLines {

// The LF ending the line that holds from, inside [from, end); null when there is none.
inline const char* FindLineFeed(const char* from, const char* end) {
    if (from >= end) {
        return nullptr;
    }
    return static_cast<const char*>(std::memchr(from, '\n', static_cast<size_t>(end - from)));
}

// First byte of the line break whose LF is at lf: its CR when one precedes it at or after floor.
inline const char* LineBreakStart(const char* lf, const char* floor) {
    return lf > floor && lf[-1] == '\r' ? lf - 1 : lf;
}

// Whether the line at from holds only blanks (space, tab), at least one, before its line break
// or the end (a part's last line break belongs to the delimiter after it).
inline bool IsBlankLine(const char* from, const char* end) {
    const char* p = from;
    while (p < end && (*p == ' ' || *p == '\t')) {
        ++p;
    }
    if (p == from) {
        return false;
    }
    return p == end || *p == '\n' || (*p == '\r' && (p + 1 == end || p[1] == '\n'));
}

// Bytes of a line looked at to tell whether it starts a header field.
inline constexpr size_t kFieldLook = 128;

// Whether the line at from starts a header field within its first kFieldLook bytes: a name of
// printable ASCII other than ":", blanks allowed before the colon (RFC 5322 4.5), the colon.
inline bool StartsField(const char* from, const char* end) {
    const char* const stop = static_cast<size_t>(end - from) > kFieldLook ? from + kFieldLook : end;
    const char* p = from;
    while (p<stop&& static_cast<unsigned char>(*p)> 0x20 && static_cast<unsigned char>(*p) < 0x7F &&
           *p != ':') {
        ++p;
    }
    if (p == from) {
        return false;
    }
    while (p < stop && (*p == ' ' || *p == '\t')) {
        ++p;
    }
    return p < stop && *p == ':';
}

// Whether the line at from, after a line of blanks, belongs to the header block: a fold, the
// empty line that ends the block, or a field. Looks at the first kFieldLook bytes only.
inline bool ContinuesHeaderBlock(const char* from, const char* end) {
    if (from >= end) {
        return false;
    }
    return *from == ' ' || *from == '\t' || *from == '\n' ||
           (*from == '\r' && from + 1 < end && from[1] == '\n') || StartsField(from, end);
}

// Whether the line at from ends a header block: a line of blanks that nothing of the block
// follows. RFC 5322 has no empty fold, yet real headers carry lines of blanks amid their folds
// and fields; where the next line is neither, the sender meant the empty line, and the body
// starts after it.
inline bool EndsHeaderBlock(const char* from, const char* end) {
    if (!IsBlankLine(from, end)) {
        return false;
    }
    const char* lf = FindLineFeed(from, end);
    return lf == nullptr || !ContinuesHeaderBlock(lf + 1, end);
}

}  // namespace MimeLines
