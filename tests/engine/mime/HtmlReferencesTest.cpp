#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/mime/HtmlReferences.h"
#include "tests/support/TestSupport.h"

namespace {

struct ReferenceCase {
    const char* name;
    std::string html;
    std::vector<std::string> remote;
    std::vector<std::string> contentIds;
};

class HtmlReferencesTable : public testing::TestWithParam<ReferenceCase> {};

TEST_P(HtmlReferencesTable, FindsWhatABrowserWouldLoad) {
    const HtmlReferences found = FindHtmlReferences(GetParam().html);
    EXPECT_EQ(found.remote, GetParam().remote);
    EXPECT_EQ(found.contentIds, GetParam().contentIds);
}

using V = std::vector<std::string>;

INSTANTIATE_TEST_SUITE_P(
    Rows, HtmlReferencesTable,
    testing::Values(
        ReferenceCase{"NoHtml", "plain words, http://x.example/ in text", {}, {}},
        ReferenceCase{"ImageSourcesAnyCaseAndQuoting",
                      "<IMG SRC=\"http://a.example/1.png\"><img src='https://b.example/2.png'>"
                      "<img src=//c.example/3.png alt=x>",
                      V{"http://a.example/1.png", "https://b.example/2.png", "//c.example/3.png"},
                      {}},
        ReferenceCase{"OncePerAddress",
                      "<img src=\"http://t.example/p.gif\"><img src=\"http://t.example/p.gif\">",
                      V{"http://t.example/p.gif"},
                      {}},
        ReferenceCase{
            "LinksAreNotLoads",
            "<a href=\"http://a.example/\">x</a><link rel=icon href=\"http://i.example/\">",
            {},
            {}},
        ReferenceCase{"StylesheetLinkAndCss",
                      "<link rel=\"stylesheet\" href=\"https://s.example/a.css\">"
                      "<style>@import \"http://s.example/b.css\"; body { background: "
                      "URL( 'http://s.example/bg.png' ) }</style>"
                      "<div style=\"background-image:url(http://s.example/d.png)\"></div>",
                      V{"https://s.example/a.css", "http://s.example/b.css",
                        "http://s.example/bg.png", "http://s.example/d.png"},
                      {}},
        ReferenceCase{
            "BackgroundSrcsetAndPoster",
            "<table background=\"http://a.example/t.png\"><img "
            "srcset=\"http://a.example/1x.png 1x, http://a.example/2x.png 2x\">"
            "<img srcset=\"http://a.example/s.png, http://a.example/m.png 600w\">"
            "<video poster=\"ftp://a.example/p.jpg\"></video>",
            V{"http://a.example/t.png", "http://a.example/1x.png", "http://a.example/2x.png",
              "http://a.example/s.png", "http://a.example/m.png", "ftp://a.example/p.jpg"},
            {}},
        ReferenceCase{"CharacterReferencesDecoded",
                      "<img src=\"http://a.example/i?a=1&amp;b=2&#38;c=3\">",
                      V{"http://a.example/i?a=1&b=2&c=3"},
                      {}},
        ReferenceCase{"ContentIdsApartFromRemote",
                      "<img src=\"cid:part1.x@example.org\"><img src=\"CID:%3Cpart2@x%3E\">"
                      "<img src=\"data:image/png;base64,AAAA\"><img src=\"file:///etc/x\">"
                      "<img src=\"local.png\">",
                      {},
                      V{"part1.x@example.org", "part2@x"}},
        ReferenceCase{"CommentsSkipped", "<!-- <img src=\"http://a.example/\"> -->", {}, {}},
        ReferenceCase{"CutShortTag", "<img src=\"http://a.example/x", V{"http://a.example/x"}, {}}),
    testing_support::RowName());

}  // namespace
