#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/mime/CMimeMessage.h"
#include "tests/support/TestSupport.h"

namespace {

std::string ToLf(std::string text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            out += text[i];
        }
    }
    return out;
}

// Parses text the way the summary hands it over: followed by zero bytes.
struct Parsed {
    explicit Parsed(std::string bytes, BodyContents contents = BodyContents::Decode)
        : text(std::move(bytes)) {
        buffer = text + std::string(10, '\0');
        result = message.Parse(buffer.data(), static_cast<int64_t>(text.size()), contents);
    }
    std::string text;
    std::string buffer;
    CMimeMessage message;
    int64_t result = 0;
};

// The tree as text: each body in braces, its content quoted, then its parts.
std::string Describe(const CMimeBody& body) {
    std::string s = "{";
    if (body.HasContent()) {
        s += "'" + std::string(body.Content()) + "'";
    }
    for (const auto& part : body.Parts()) {
        s += Describe(*part);
    }
    return s + "}";
}

struct FieldCase {
    const char* name;
    std::string line;
    std::string fieldName;
    std::string value;
    int64_t consumed;
};

class FieldParse : public testing::TestWithParam<FieldCase> {};

TEST_P(FieldParse, ReadsOneField) {
    const FieldCase& c = GetParam();
    const std::string buffer = c.line + '\0';
    CMimeHeaderField field;
    EXPECT_EQ(field.Parse(buffer.data(), static_cast<int64_t>(c.line.size())), c.consumed);
    EXPECT_EQ(field.Name(), c.fieldName);
    EXPECT_EQ(field.Value(), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Parser, FieldParse,
    testing::Values(
        FieldCase{"FoldKeptCrLf", "Subject: a\r\n b\r\nX: y\r\n", "Subject", "a\r\n b", 16},
        FieldCase{"FoldKeptLf", "Subject: a\n\tb\nX: y\n", "Subject", "a\n\tb", 14},
        FieldCase{"NameKeptAsWritten", "content-TYPE :\t text/plain \r\n", "content-TYPE ",
                  "text/plain ", 29},
        FieldCase{"NoColonGivesEmptyName", "just text\r\n", "", "just text", 11},
        FieldCase{"SeparatorLineNameEndsAtFirstColon", "From - Thu Jan  5 10:00:00 2023\r\n",
                  "From - Thu Jan  5 10", "00:00 2023", 33},
        FieldCase{"BlankLedLineSkipped", " stray\r\nA: b\r\n", "A", "b", 14},
        FieldCase{"EncodedWordDecoded", "Subject: =?utf-8?b?w6k=?=\r\n", "Subject", "\xC3\xA9", 27},
        FieldCase{"EmptyLineEndsHeader", "\r\nA: b\r\n", "", "", 0},
        FieldCase{"NoLineBreakIsIncomplete", "A: b", "A", "", 0},
        FieldCase{"FoldWithoutLineBreakIsIncomplete", "A: b\r\n c", "A", "", 0}),
    testing_support::RowName());

TEST(HeaderParse, StopsAtEmptyLineOrKeepsFieldsBeforeABadLine) {
    Parsed crlf("A: 1\r\nB: 2\r\n\r\nbody");
    EXPECT_EQ(crlf.result, 18);
    EXPECT_EQ(crlf.message.Fields().size(), 2u);
    EXPECT_EQ(crlf.message.Content(), "body");

    Parsed lf("A: 1\nB: 2\n\nbody");
    EXPECT_EQ(lf.result, 15);
    EXPECT_EQ(lf.message.Content(), "body");

    Parsed truncated("A: 1\r\nB: 2");
    EXPECT_EQ(truncated.result, 0);
    ASSERT_EQ(truncated.message.Fields().size(), 1u);
    EXPECT_FALSE(truncated.message.HasContent());

    Parsed empty("");
    EXPECT_EQ(empty.result, 2);
    EXPECT_TRUE(empty.message.Fields().empty());
    EXPECT_FALSE(empty.message.HasContent());

    Parsed noHeader("\r\nA: not a field\r\n");
    EXPECT_TRUE(noHeader.message.Fields().empty());
    EXPECT_EQ(noHeader.message.Content(), "A: not a field\r\n");
}

TEST(HeaderLookups, FirstFieldOfAWholeNameCaseInsensitively) {
    Parsed p(
        "From - Thu Jan  5 10:00:00 2023\r\nFROM: first\r\nFrom: second\r\nFrom-X: no\r\n"
        "Subject: s\r\nDate: d\r\n\r\n");
    EXPECT_STREQ(p.message.FromValue(), "first");
    EXPECT_STREQ(p.message.SubjectValue(), "s");
    EXPECT_STREQ(p.message.DateValue(), "d");
    EXPECT_EQ(p.message.ToValue(), nullptr);
}

struct ParameterCase {
    const char* name;
    std::string value;
    const char* parameter;
    bool found;
    std::string result;
};

class Parameters : public testing::TestWithParam<ParameterCase> {};

TEST_P(Parameters, AreFoundAtParameterStarts) {
    const ParameterCase& c = GetParam();
    const std::string line = "Content-Type: " + c.value + "\r\n";
    CMimeHeaderField field;
    ASSERT_GT(field.Parse(line.data(), static_cast<int64_t>(line.size())), 0);
    std::string out = "stale";
    EXPECT_EQ(field.GetParameter(c.parameter, out), c.found);
    EXPECT_EQ(out, c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Parser, Parameters,
    testing::Values(
        ParameterCase{"Quoted", "text/plain; name=\"a b.pdf\"", "name", true, "a b.pdf"},
        ParameterCase{"Unquoted", "text/plain; charset=utf-8; name=a-b", "name", true, "a-b"},
        ParameterCase{"UpperCaseName", "text/plain; NAME=a", "name", true, "a"},
        ParameterCase{"FoldedBeforeParameter", "text/plain;\r\n\tname=a", "name", true, "a"},
        ParameterCase{"UnquotedValueKeepsDotAndEquals",
                      "text/plain; name=a.pdf; boundary=----=_Part_1.2", "boundary", true,
                      "----=_Part_1.2"},
        ParameterCase{"UnquotedValueRunsToSemicolon", "text/plain; name=a.pdf (x); y=z", "name",
                      true, "a.pdf (x)"},
        ParameterCase{"FilenameIsNotName", "application/pdf; filename=\"x.pdf\"", "name", false,
                      ""},
        ParameterCase{"Rfc2231FormFound", "application/pdf; name*=utf-8''x%2Epdf", "name", true,
                      "x.pdf"},
        ParameterCase{"UnclosedQuoteRunsToTheEnd", "multipart/mixed; boundary=\"abc", "boundary",
                      true, "abc"},
        ParameterCase{"NoParameters", "text/plain", "charset", false, ""},
        ParameterCase{"NameInsideQuotedValueNotMatched", "a/b; x=\"; name=y\"", "name", false, ""}),
    testing_support::RowName());

struct TreeCase {
    const char* name;
    std::string message;  // written with CR LF; run again with LF alone
    std::string tree;
    std::string consumedUpTo;  // the parse consumes up to this text; empty: everything
};

class MultipartParse : public testing::TestWithParam<TreeCase> {
protected:
    void Check(const std::string& text, const std::string& tree) {
        Parsed p(text);
        EXPECT_EQ(Describe(p.message), tree);
        const std::string& upTo = GetParam().consumedUpTo;
        EXPECT_EQ(p.result, static_cast<int64_t>(upTo.empty() ? text.size() : text.find(upTo)));
        // Reading only the structure gives the same tree without contents.
        Parsed skipped(text, BodyContents::Skip);
        std::string bare = tree;
        for (size_t a; (a = bare.find('\'')) != std::string::npos;) {
            bare.erase(a, bare.find('\'', a + 1) - a + 1);
        }
        EXPECT_EQ(Describe(skipped.message), bare);
        EXPECT_EQ(skipped.result, p.result);
    }
};

TEST_P(MultipartParse, CrLf) {
    Check(GetParam().message, GetParam().tree);
}
TEST_P(MultipartParse, LfAlone) {
    Check(ToLf(GetParam().message), ToLf(GetParam().tree));
}

const std::string kMixed = "Content-Type: multipart/mixed; boundary=x\r\n\r\n";

INSTANTIATE_TEST_SUITE_P(
    Parser, MultipartParse,
    testing::Values(
        TreeCase{"PreambleTwoPartsEpilogue",
                 kMixed + "pre\r\n--x\r\n\r\none\r\n--x\r\n\r\ntwo\r\n--x--\r\nEPILOGUE\r\n",
                 "{'pre\r\n'{'one'}{'two'}}", "EPILOGUE"},
        TreeCase{"DelimiterRightAfterHeader", kMixed + "--x\r\n\r\none\r\n--x--\r\n", "{{'one'}}",
                 ""},
        TreeCase{"MissingClosingDelimiter", kMixed + "--x\r\n\r\none\r\n--x\r\n\r\ntwo\r\n",
                 "{{'one'}{'two\r\n'}}", ""},
        TreeCase{"TextAfterBoundaryOnDelimiterLineSkipped",
                 kMixed + "--x trailing\r\n\r\none\r\n--xyz\r\n\r\ntwo\r\n--x--\r\n",
                 "{{'one'}{'two'}}", ""},
        TreeCase{"PartHeaderRunsIntoDelimiter",
                 kMixed + "--x\r\nContent-Type: text/plain\r\nX-Lost: 1\r\n--x--\r\n", "{{}}", ""},
        TreeCase{"PartStartingWithEmptyLine", kMixed + "--x\r\n\r\nA: b\r\n--x--\r\n", "{{'A: b'}}",
                 ""},
        TreeCase{"Nested",
                 "Content-Type: multipart/mixed; boundary=out\r\n\r\n--out\r\n"
                 "Content-Type: multipart/alternative; boundary=in\r\n\r\n--in\r\n\r\na\r\n"
                 "--in\r\n\r\nb\r\n--in--\r\n--out\r\n\r\nc\r\n--out--\r\n",
                 "{{{'a'}{'b'}}{'c'}}", ""},
        TreeCase{"UpperCaseTypeAndParameter",
                 "CONTENT-TYPE: Multipart/Mixed; BOUNDARY=\"x\"\r\n\r\n--x\r\n\r\none\r\n--x--\r\n",
                 "{{'one'}}", ""},
        TreeCase{"UnclosedBoundaryQuoteRunsToTheEnd",
                 "Content-Type: multipart/mixed; boundary=\"x\r\n\r\n--x\r\n\r\none\r\n",
                 "{{'one\r\n'}}", ""},
        TreeCase{"BoundaryNeverOccurs", kMixed + "just text\r\n", "{'just text\r\n'}", ""},
        TreeCase{"PartContentDecoded",
                 kMixed + "--x\r\nContent-Transfer-Encoding: BASE64\r\n\r\nQUJD\r\n--x--\r\n",
                 "{{'ABC'}}", ""}),
    testing_support::RowName());

TEST(MultipartParse, LeavesAndKinds) {
    Parsed p(
        "Content-Type: multipart/mixed; boundary=out\r\n\r\n--out\r\n"
        "Content-Type: multipart/alternative; boundary=in\r\n\r\n--in\r\n"
        "Content-Type: text/plain\r\n\r\na\r\n--in\r\nContent-Type: video/mp4\r\n\r\nb\r\n"
        "--in--\r\n--out\r\nContent-Type: message/rfc822\r\n\r\nFrom: x\r\n\r\nc\r\n--out--\r\n");
    std::vector<const CMimeBody*> leaves;
    EXPECT_EQ(p.message.CollectLeaves(leaves), 3);
    ASSERT_EQ(leaves.size(), 3u);
    EXPECT_EQ(leaves[0]->GetMediaKind(), MediaKind::Text);
    EXPECT_EQ(leaves[1]->GetMediaKind(), MediaKind::Unknown);  // the table spells it "vedio"
    // An attached message is opened: its leaves are the tree's.
    const CMimeBody& attached = *p.message.Parts()[1];
    EXPECT_EQ(attached.GetMediaKind(), MediaKind::Message);
    EXPECT_FALSE(attached.HasContent());
    ASSERT_NE(attached.EmbeddedMessage(), nullptr);
    EXPECT_STREQ(attached.EmbeddedMessage()->FieldValue("From"), "x");
    EXPECT_EQ(leaves[2], attached.EmbeddedMessage());
    EXPECT_EQ(leaves[2]->Content(), "c");
    EXPECT_EQ(p.message.GetMediaKind(), MediaKind::Multipart);

    Parsed noType("\r\nbody");
    EXPECT_TRUE(noType.message.IsText());

    Parsed empty("Content-Type: multipart/mixed; boundary=x\r\n\r\n--x--\r\n");
    leaves.clear();
    EXPECT_EQ(empty.message.CollectLeaves(leaves), 0);
}

// Builds levels multiparts nested in each other around one text leaf.
std::string Nested(int levels) {
    std::string head;
    std::string tail;
    for (int i = 0; i < levels; ++i) {
        const std::string b = "b" + std::to_string(i) + "z";  // no boundary prefixes another
        head += "Content-Type: multipart/mixed; boundary=" + b + "\r\n\r\n--" + b + "\r\n";
        tail = "\r\n--" + b + "--" + tail;
    }
    return head + "\r\nleaf" + tail + "\r\n";
}

int SplitDepth(const CMimeBody& body) {
    return body.Parts().empty() ? 0 : 1 + SplitDepth(*body.Parts().front());
}

TEST(MultipartParse, NestingIsCappedAndTheRestKeptAsLeaf) {
    Parsed atCap(Nested(CMimeBody::kMaxNesting));
    EXPECT_EQ(SplitDepth(atCap.message), CMimeBody::kMaxNesting);
    std::vector<const CMimeBody*> leaves;
    atCap.message.CollectLeaves(leaves);
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_EQ(leaves[0]->Content(), "leaf");

    Parsed past(Nested(CMimeBody::kMaxNesting + 6));
    EXPECT_EQ(SplitDepth(past.message), CMimeBody::kMaxNesting);
    leaves.clear();
    past.message.CollectLeaves(leaves);
    ASSERT_EQ(leaves.size(), 1u);
    EXPECT_TRUE(leaves[0]->KeptWhole());
    EXPECT_EQ(leaves[0]->GetMediaKind(), MediaKind::Multipart);
    EXPECT_NE(leaves[0]->Content().find("leaf"), std::string_view::npos);
}

TEST(BodyParts, AppendRemoveAndCopy) {
    CMimeBody body;
    CMimeBody* a = body.AppendPart();
    body.AppendPart();
    body.RemovePart(a);
    EXPECT_EQ(body.Parts().size(), 1u);
    body.RemoveAllParts();
    EXPECT_TRUE(body.Parts().empty());

    Parsed p("\r\nabcdef");
    char buffer[4] = {};
    EXPECT_EQ(p.message.CopyContent(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(p.message.ContentLength(), 6);
    p.message.Reset();
    EXPECT_EQ(p.message.ContentLength(), 0);
    EXPECT_EQ(p.message.CopyContent(buffer, 4), 0);
}

}  // namespace
