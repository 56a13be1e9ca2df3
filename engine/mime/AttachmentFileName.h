#pragma once

#include <string>
#include <string_view>

// The file name offered when an attachment is saved or opened, made from the name its sender
// wrote (UTF-8); the list still shows that name as it is. The sender controls every byte, so:
// - only the last component of a path counts ("../../x" and "C:\x" give "x");
// - control characters, invalid UTF-8 and the characters Windows refuses (< > : " | ? *)
//   become "_", and bidirectional controls (U+202E RIGHT-TO-LEFT OVERRIDE and the others, which
//   make "cod.exe" read as "exe.doc") and byte-order marks are removed;
// - leading dots and blanks, trailing dots and blanks go (Windows drops the trailing ones);
// - a Windows device name (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, whatever the case or
//   extension) gets a "_" in front, so that saving it never writes to a device;
// - the name is cut to 255 bytes on a character boundary, keeping a short extension;
// - an empty result is "attachment".
[[nodiscard]] std::string SafeAttachmentFileName(std::string_view name);
