#pragma once

#include <string>
#include <string_view>

// Turns message bytes into UTF-8 display text. Every result is valid UTF-8, and every function
// here is safe to call from several threads at once.

// Bytes in the charset the message declares for them (an encoded word's charset, an RFC 2231
// parameter charset, a part's charset parameter). The label goes through the WHATWG label
// table (CharsetLabels), then to iconv as it stands. Bytes that are not valid in that charset
// become U+FFFD each, the rest of the text keeps its characters. An empty, unknown or
// implausible charset name reads the bytes as undeclared (UndeclaredToDisplayText, no
// fallback); so does text declared ASCII that holds 8-bit bytes, which no ASCII text does.
[[nodiscard]] std::string ToDisplayText(std::string_view bytes, std::string_view charset);

// Bytes no charset was declared for (raw 8-bit header text, a part without a charset): valid
// UTF-8 stays as it is; otherwise, when fallbackCharset (the message's declared body charset)
// is known and reads the bytes without an error, they are read in it; UTF-8 cut off in its last
// character keeps its other characters and gets one U+FFFD; anything else is Windows-1252.
[[nodiscard]] std::string UndeclaredToDisplayText(std::string_view bytes,
                                                  std::string_view fallbackCharset);

[[nodiscard]] bool IsValidUtf8(std::string_view bytes);
// Every byte mapped through Windows-1252; its five unassigned bytes map to the C1 controls of
// the same value, so nothing is lost.
[[nodiscard]] std::string Windows1252ToUtf8(std::string_view bytes);
