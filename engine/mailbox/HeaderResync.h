#pragma once

#include <string_view>

// Line-level judgements the separator scan makes when it looks for where a message starts
// again after damage: which header fields open a message, which bytes are damage, and which
// lines are separators with a wrong byte. Pure functions over the bytes given; any thread.
namespace HeaderResync {

// True when name is a header field that a mail program or a mail server writes at the top of a
// message (X-Mozilla-Status, Return-Path, Received, From, Date, Message-ID, ...), any case.
[[nodiscard]] bool IsFirstFieldName(std::string_view name);

// True for the fields a separator glued to a cut line must be followed by to count: those
// Thunderbird writes right after its separator (X-Mozilla-Status) and those a server prepends
// on delivery (Return-Path, Delivered-To, Received).
[[nodiscard]] bool IsFieldAfterSeparator(std::string_view name);

// True for X-Mozilla-Status, the field Thunderbird writes right after each separator line.
[[nodiscard]] bool IsMozillaStatusName(std::string_view name);

// The name of the header field line at p ("Name: value", blanks allowed before the colon as
// RFC 5322 section 4.5 keeps them); empty when the line is no field.
[[nodiscard]] std::string_view FieldName(const char* p, const char* end);

// A header field line or a folded line (a blank, then some text), ending at eol.
[[nodiscard]] bool IsHeaderLine(const char* p, const char* eol);

// A byte that text mail never holds: zero, and the control bytes other than tab, line ends,
// form feed and the escape of ISO-2022 charsets. A crash's zero blocks and random garbage are
// full of them.
[[nodiscard]] bool IsDamageByte(char c);

// "hh:mm" or "h:mm" and four digits standing alone (a year) in [p, end): the date of a
// separator or envelope line.
[[nodiscard]] bool HasTime(const char* p, const char* end);
[[nodiscard]] bool HasYear(const char* p, const char* end);

// A separator line with at most one wrong byte, holding a date: "Frym - ...", "FROM - ...",
// "From-...", ">From - ...", a high bit set on one byte (and a whole "From - <date>" line).
// [p, eol) is the line without its line end.
[[nodiscard]] bool IsDamagedSeparator(const char* p, const char* eol);

}  // namespace HeaderResync
