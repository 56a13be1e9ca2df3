#pragma once

#include <string>
#include <string_view>
#include <vector>

// What an HTML body would load if it were shown in a browser, read from the text alone (the
// preview loads none of it): the attributes that load a resource (src, background, poster,
// srcset, data, a stylesheet link's href), url(...) and @import in style sheets and style
// attributes. Comments are skipped; the five common character references in attribute values
// are decoded. Addresses keep their first spelling and appear once each, in document order.
//
// Remote addresses are http:, https:, ftp: and scheme-relative ("//host/...") ones: what a
// mail program blocks as remote content. Content-IDs are the targets of "cid:" links, without
// the scheme and without angle brackets, percent escapes decoded (RFC 2392). Anything else
// (data:, file:, relative names) is in neither list.
struct HtmlReferences {
    std::vector<std::string> remote;
    std::vector<std::string> contentIds;
};

// Never throws but for allocation; a text that is not HTML yields empty lists.
[[nodiscard]] HtmlReferences FindHtmlReferences(std::string_view html);
