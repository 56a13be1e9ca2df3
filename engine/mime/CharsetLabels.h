#pragma once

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
[[nodiscard]] std::string_view ToIconvName(std::string_view label);

}  // namespace CharsetLabels
