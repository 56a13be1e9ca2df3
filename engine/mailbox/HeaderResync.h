#pragma once

#include <cstdint>
#include <string_view>

#include "engine/base/ByteReader.h"

// Where a message resumes after crash damage. A power loss leaves whole file-system blocks of
// zero bytes in a mailbox; one of them may wipe a separator line and the first header lines of
// the message after it. The rest of that message's header block is still there, and a message
// starts again at its first line that opens a header block.
//
// Both functions read through the reader on the calling thread, never past the end they are
// given; a failed read ends what they look at. They keep nothing.
namespace HeaderResync {

inline constexpr uint64_t kNotFound = UINT64_MAX;
// How far after the zero bytes a header block start is looked for: more than the longest
// header blocks of real mail (long Received and signature chains are a few tens of KB).
inline constexpr uint64_t kReach = 64 * 1024;

// True when name is a header field that a mail program or a mail server writes at the top of a
// message (X-Mozilla-Status, Return-Path, Received, From, Date, Message-ID, ...), any case.
[[nodiscard]] bool IsFirstFieldName(std::string_view name);

// The first line in [from, min(limit, from + kReach)) that opens a header block, or kNotFound.
// The line at from is taken for the tail of a wiped line; the lines up to the one found must
// each be a header field ("Name: value") or a folded line; the one found begins a field that
// IsFirstFieldName names, and the line after it is a header field or a folded line too. A blank
// line, a zero byte or a line of other text first ends the search: the bytes after the damage
// are a body.
[[nodiscard]] uint64_t FindHeaderStart(ByteReader& reader, uint64_t from, uint64_t limit);

// The end of the first empty line ("\n\n" or "\n\r\n") whose line end lies in [from, to), with
// the line end before it no earlier than spanStart; kNotFound when there is none. Used to tell
// whether the zero bytes in a message lie after its header block.
[[nodiscard]] uint64_t FindBlankLine(ByteReader& reader, uint64_t spanStart, uint64_t from,
                                     uint64_t to);

}  // namespace HeaderResync
