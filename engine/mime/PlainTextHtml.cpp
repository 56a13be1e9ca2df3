#include "engine/mime/PlainTextHtml.h"

namespace {

constexpr int kTabWidth = 8;

}  // namespace

std::string PlainTextToHtml(std::string_view text) {
    std::string html;
    html.reserve(text.size() + text.size() / 8);
    size_t column = 0;
    bool blankBefore = true;  // the start of a line counts as a blank before
    const auto blank = [&] {
        html += blankBefore ? "&nbsp;" : " ";
        blankBefore = true;
        ++column;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool crLf = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if (crLf || c == '\n') {
            html += "<br>";
            if (crLf) {
                html += text[i++];
            }
            html += text[i];
            column = 0;
            blankBefore = true;
            continue;
        }
        switch (c) {
            case ' ':
                blank();
                continue;
            case '\t':
                do {
                    blank();
                } while (column % kTabWidth != 0);
                continue;
            case '&':
                html += "&amp;";
                break;
            case '<':
                html += "&lt;";
                break;
            case '>':
                html += "&gt;";
                break;
            case '"':
                html += "&quot;";
                break;
            default:
                html += c;
                break;
        }
        blankBefore = false;
        // UTF-8 continuation bytes do not start a column.
        if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u) {
            ++column;
        }
    }
    return html;
}
