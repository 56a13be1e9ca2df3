#pragma once

#include <cstdint>
#include <string>

#include "engine/base/ByteReader.h"

// Telling a file that is not mail (a photo, an archive, a database named like a mailbox) from a
// mailbox by its first bytes, so that it is refused with a reason instead of being saved as one
// message. The check errs toward mail: whatever it cannot read, and any file that shows a
// separator line or a header line early on, is left to the split.
//
// A file is not mail when, in its first 64 KiB (after any leading zero bytes, which a crash may
// leave), either
// - it starts with the signature of a known binary format (JPEG, PNG, PDF, ZIP, ...) and holds
//   no separator line ("From " at the start of a line), or
// - it holds neither a separator line nor a header line ("Name: value"),
// and no separator line follows in its first 16 MiB either (a crash may have written another
// file's blocks over the start of a mailbox).
// Nothing throws; safe on any thread.

inline constexpr uint64_t kNotMailWindow = 64 * 1024;

// "not a mailbox: the file looks like a JPEG image", "not a mailbox: the file holds binary data",
// "not a mailbox: no mail header in its first 64 KiB"; empty when the bytes may be mail or cannot
// be read.
[[nodiscard]] std::string NotMailReason(ByteReader& reader, uint64_t size);

// The same for the regular file at path, opened read-only for the check; empty for anything
// else (a folder, a device) and for a file that cannot be opened (its open fails later, in words).
[[nodiscard]] std::string NotMailReasonOfFile(const std::string& path);
