#pragma once

#include <string>

#include "engine/base/ByteReader.h"
#include "engine/base/MessageSpan.h"

// Whether a mailbox's last message was cut short: a crash or a copy that stopped part way ends
// the file inside a message, which the split cannot see (the span simply runs to the end). The
// message is still saved; the check only says it is not whole. Thunderbird ends every message
// with a line end, writes a blank line after its header, and closes a multipart body with its
// closing delimiter (RFC 2046 section 5.1.1), so a message missing one of these was cut.
// Reads the span's first and last 64 KiB at most. Nothing throws; safe on any thread.

// "the last message is cut short inside its header" (no blank line ends the header), "... inside
// an attachment" (a multipart body without its closing delimiter), "... mid-line" (no line end
// at the end); empty when it looks whole or cannot be read.
[[nodiscard]] std::string CutShortReason(ByteReader& reader, const MessageSpan& span);
