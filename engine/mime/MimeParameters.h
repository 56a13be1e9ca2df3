#pragma once

#include <string>
#include <string_view>

// Parameters of a Content-Type or Content-Disposition value (RFC 2045 5.1, RFC 2183, RFC 2231),
// read the way mail programs read them:
// - blanks and folds may stand around "=" and ";";
// - a quoted value loses its quotes, each quoted-pair inside it ("\x") stands for x, and a quote
//   that is never closed runs to the end of the value;
// - an unquoted value runs to the next ";" (blanks inside it kept, at its ends dropped), so
//   "name=This is a test.txt" is the whole name;
// - RFC 2231: "name*=charset'language'text" with %XX escapes, and continuations "name*0",
//   "name*1*", ... joined in number order up to the first missing one; the charset is that of
//   the first section. An RFC 2231 form wins over a plain one of the same name.
// The name is matched ASCII case-insensitively and whole, so "name" never matches "filename".
// Encoded words inside a value are left as they are: they are decoded after parsing, for
// display (HeaderText), so that a ";" or a quote they hide cannot cut the value.
namespace MimeParameters {

struct Value {
    std::string bytes;    // the value, RFC 2231 escapes decoded
    std::string charset;  // the RFC 2231 charset; empty when none was given
};

// Looks the parameter up in the raw field value (folds may be in it). False and an empty out
// when it is absent.
bool Find(std::string_view rawValue, std::string_view name, Value& out);

}  // namespace MimeParameters
