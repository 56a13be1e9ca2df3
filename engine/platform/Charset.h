#pragma once

#include <string>
#include <string_view>

// Conversion of text in a named charset to UTF-8, by the operating system's converter (iconv on
// POSIX). Safe to call from any thread: each thread keeps its own open converter, reused while
// the charset stays the same.

// What a byte sequence the charset does not allow becomes: one U+FFFD per rejected byte (the
// conversion goes on after it), or the end of the conversion with false.
enum class InvalidBytes { Replace, Fail };

// Converts bytes from charset (a name the converter knows, such as "iso-8859-1") to UTF-8 in
// out. False when the charset is unknown to the converter, or with InvalidBytes::Fail when the
// bytes hold an invalid or cut-off sequence of it; out is then unspecified. The caller checks
// the name first: only letters, digits and "-_.:" reach the converter.
[[nodiscard]] bool ConvertToUtf8(std::string_view bytes, std::string_view charset,
                                 InvalidBytes onInvalid, std::string& out);
