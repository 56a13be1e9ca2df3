#pragma once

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
// or the end. Such a line ends a header block as an empty line does: RFC 5322 has no fold that
// is empty, and mail programs read it as the end. The end counts as a line break because a
// part's last line break belongs to the delimiter after it.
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

}  // namespace MimeLines
