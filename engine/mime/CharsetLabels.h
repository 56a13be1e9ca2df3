#pragma once

#include <string>
#include <string_view>

// Charset labels as mail names them, mapped through the WHATWG Encoding Standard's table of
// names and labels, which records what mail and web programs actually mean by each label:
// "ks_c_5601-1987" is Windows code page 949, "gb2312" is GBK, "iso-8859-1" and "us-ascii" are
// Windows-1252, and so on.
namespace CharsetLabels {

// The iconv name of the encoding the label stands for (leading and trailing blanks ignored,
// ASCII case-insensitive); empty when the label is not in the table. Where the standard decodes
// an encoding as a superset (GBK as GB18030, Big5 with the HKSCS additions, Shift_JIS as
// Windows-31J, EUC-KR as code page 949), the superset is returned. The table's "replacement"
// labels (ISO-2022-KR, ISO-2022-CN, HZ) name their own decoders: a mail reader shows that text
// rather than hiding it as a browser does.
// Labels outside the standard that mail still carries are added: UTF-7 forms, the Mac and
// Microsoft names, ISO 8859-16 and the Latin numbers past 6, and the other spellings of the
// table's labels ("iso8859_1", "latin-2", "cp-1250"). The ASCII labels give "US-ASCII" rather
// than the standard's Windows-1252: text declared ASCII that holds 8-bit bytes was written in
// some other charset, which the caller guesses. The Mac charsets glibc lacks and ISO 8859-16
// give names SingleByteCharsets decodes ("X-MAC-GREEK", ...).
[[nodiscard]] std::string ToIconvName(std::string_view label);

}  // namespace CharsetLabels
