#pragma once

#include <string>
#include <string_view>

// Plain text (UTF-8) as HTML that shows it as written: "&", "<", ">" and '"' escaped, "<br>"
// put before every line break (CR LF or LF, which stay), and the spacing kept: a blank that
// starts a line or follows another blank becomes "&nbsp;", and a tab becomes the blanks up to
// the next multiple of eight columns, so indents, ASCII tables and aligned columns keep their
// shape while long lines still wrap at single blanks.
[[nodiscard]] std::string PlainTextToHtml(std::string_view text);
