#pragma once

#include <string>
#include <string_view>

// Turns message bytes into UTF-8 display text. The charset the message declares (an encoded
// word's charset for header texts, a part's charset parameter for bodies) is used through iconv
// when it is named and known and the bytes are valid in it; otherwise the bytes are taken as
// UTF-8 when they are valid UTF-8, else as Windows-1252. The result is always valid UTF-8.
// Safe to call from several threads at once.
[[nodiscard]] std::string ToDisplayText(std::string_view bytes, std::string_view charset);

[[nodiscard]] bool IsValidUtf8(std::string_view bytes);
// Every byte mapped through Windows-1252; its five unassigned bytes map to the C1 controls of
// the same value, so nothing is lost.
[[nodiscard]] std::string Windows1252ToUtf8(std::string_view bytes);
