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

}  // namespace MimeLines
