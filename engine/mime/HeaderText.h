#pragma once

#include <string>
#include <string_view>

// Header values as display text: unfolded, RFC 2047 encoded words decoded each in its own
// charset, and raw 8-bit text read as undeclared text with the message's body charset as the
// fallback (what mail programs do). Thread-safe.
namespace HeaderText {

// Removes the line breaks of folds (RFC 5322 2.2.3): each CR LF or LF goes, the blanks after
// it stay. A CR or LF that does not end a line goes as well: a header text is one line.
[[nodiscard]] std::string Unfold(std::string_view raw);

// The raw value as UTF-8 display text: unfolded; each encoded word decoded (B or Q, "_" as a
// blank in Q) and converted in its own charset, adjacent words of one charset joined before
// conversion (a character may be split between them); blanks between two encoded words
// dropped (RFC 2047 6.2); other text through UndeclaredToDisplayText with fallbackCharset.
[[nodiscard]] std::string Decode(std::string_view raw, std::string_view fallbackCharset);

}  // namespace HeaderText
