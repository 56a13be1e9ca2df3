// How messages read: one table per concern (headers, charsets, parameters, structure), each row a
// small message named after its trap and what the list and the preview show of it. Every row
// runs with CR LF and again with LF alone.
#include <gtest/gtest.h>

#include <string>

#include "engine/mime/CMessageSummary.h"
#include "engine/mime/CMimeMessage.h"
#include "tests/support/TestSupport.h"

using namespace std::string_literals;

namespace {

std::string ToLf(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            out += text[i];
        }
    }
    return out;
}

struct ReadCase {
    const char* name;
    std::string message;  // CR LF
    std::string from;     // the list's texts
    std::string subject;
    std::string plain;  // the preview's plain body and attachment names
    std::string names;
};

class Reading : public testing::TestWithParam<ReadCase> {
protected:
    static void Check(const std::string& message, const std::string& plain) {
        const ReadCase& c = GetParam();
        CMessageSummary summary;
        summary.LoadBytes(message, SummaryMode::Light);
        EXPECT_EQ(summary.FromText(), c.from);
        EXPECT_EQ(summary.SubjectText(), c.subject);
        EXPECT_EQ(summary.HasAttachments(), !c.names.empty());
        summary.LoadBytes(message, SummaryMode::Full);
        EXPECT_EQ(summary.PlainBody(), plain);
        EXPECT_EQ(summary.AttachmentNames(), c.names);
    }
};

TEST_P(Reading, CrLf) {
    Check(GetParam().message, GetParam().plain);
}
TEST_P(Reading, LfAlone) {
    Check(ToLf(GetParam().message), ToLf(GetParam().plain));
}

const std::string kUnknown = "Unknown";

INSTANTIATE_TEST_SUITE_P(
    Headers, Reading,
    testing::Values(
        ReadCase{"FoldedAddressUnfolded",
                 "From: Carol Adams\r\n <carol@example.org>\r\nSubject: a\r\n\tb\r\n\r\n",
                 "Carol Adams <carol@example.org>", "a\tb", "", ""},
        ReadCase{"BlanksBeforeColonObsoleteSyntax",
                 "Subject  : Saying Hello\r\nFrom\t: a@b\r\n\r\n", "a@b", "Saying Hello", "", ""},
        ReadCase{"EachEncodedWordInItsOwnCharset",
                 "Subject: =?iso-8859-1?q?caf=E9_?= =?utf-8?q?na=C3=AFve?=\r\n\r\n", kUnknown,
                 "caf\xC3\xA9 na\xC3\xAFve", "", ""},
        ReadCase{"BlankBetweenWordsOfTwoCharsetsKept",
                 "Subject: =?iso-8859-1?q?caf=E9?= =?utf-8?q?na=C3=AFve?=\r\n\r\n", kUnknown,
                 "caf\xC3\xA9 na\xC3\xAFve", "", ""},
        ReadCase{"BlankBetweenEncodedWordsDropped",
                 "Subject: =?utf-8?q?a?= \r\n =?utf-8?q?b?= c\r\n\r\n", kUnknown, "ab c", "", ""},
        ReadCase{"CharacterSplitBetweenWords",
                 "Subject: =?utf-8?q?caf=C3?= =?UTF-8?q?=A9?=\r\n\r\n", kUnknown, "caf\xC3\xA9", "",
                 ""},
        ReadCase{"PlainTextAroundEncodedWordKept", "Subject: Re: =?utf-8?b?w6k=?= (2)\r\n\r\n",
                 kUnknown, "Re: \xC3\xA9 (2)", "", ""},
        ReadCase{"RawGb2312SubjectInBodyCharset",
                 "Subject: \xC4\xE3\xBA\xC3\r\nContent-Type: text/plain; charset=gb2312\r\n\r\nx",
                 kUnknown, "\xE4\xBD\xA0\xE5\xA5\xBD", "x", ""},
        ReadCase{"RawSubjectInCharsetOfFirstTextPart",
                 "Subject: \xC4\xE3\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
                 "Content-Type: text/plain; charset=\"GB2312\"\r\n\r\nx\r\n--b--\r\n",
                 kUnknown, "\xE4\xBD\xA0", "x", ""},
        ReadCase{"RawUtf8WinsOverBodyCharset",
                 "Subject: caf\xC3\xA9\r\nContent-Type: text/plain; charset=iso-8859-2\r\n\r\n",
                 kUnknown, "caf\xC3\xA9", "", ""},
        ReadCase{"RawTextNoBodyCharsetIsWindows1252", "Subject: caf\xE9\r\n\r\n", kUnknown,
                 "caf\xC3\xA9", "", ""}),
    testing_support::RowName());

std::string Plain(const std::string& charset, const std::string& body) {
    return "Content-Type: text/plain; charset=" + charset + "\r\n\r\n" + body;
}

INSTANTIATE_TEST_SUITE_P(
    Charsets, Reading,
    testing::Values(
        ReadCase{"KsC5601IsCodePage949", Plain("ks_c_5601-1987", "\xBD\xBA\xC6\xBC\xC7\xD8"),
                 kUnknown, kUnknown, "\xEC\x8A\xA4\xED\x8B\xB0\xED\x95\xB4", ""},
        ReadCase{"Gb2312IsGbk", Plain("gb2312", "\xE9\x46"), kUnknown, kUnknown, "\xE9\x95\x95",
                 ""},
        ReadCase{"XSjisIsShiftJis", Plain("x-sjis", "\x93\xFA\x96\x7B"), kUnknown, kUnknown,
                 "\xE6\x97\xA5\xE6\x9C\xAC", ""},
        ReadCase{"Iso88598IIsHebrew", Plain("\"iso-8859-8-i\"", "\xF9\xEC\xE5\xED"), kUnknown,
                 kUnknown, "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", ""},
        ReadCase{"Unicode11Utf8IsUtf8", Plain("unicode-1-1-utf-8", "caf\xC3\xA9"), kUnknown,
                 kUnknown, "caf\xC3\xA9", ""},
        ReadCase{"XMacRomanIsMacintosh", Plain("x-mac-roman", "caf\x8E"), kUnknown, kUnknown,
                 "caf\xC3\xA9", ""},
        ReadCase{"UsAsciiIsWindows1252", Plain("us-ascii", "\x80 5"), kUnknown, kUnknown,
                 "\xE2\x82\xAC 5", ""},
        ReadCase{"Utf16IsLittleEndianUnlessItsMarkSaysOtherwise",
                 "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
                 "Content-Type: text/plain; charset=utf-16\r\n\r\nh\0i\0\r\n--b\r\n"
                 "Content-Type: text/plain; charset=utf-16\r\n\r\n\xFE\xFF\0h\0i\r\n--b--\r\n"s,
                 kUnknown, kUnknown, "hihi", ""},
        ReadCase{"UnknownLabelGoesToIconv", Plain("IBM850", "\x82"), kUnknown, kUnknown, "\xC3\xA9",
                 ""},
        ReadCase{"InvalidBytesReplacedPerCharacter",
                 Plain("utf-8",
                       "a\xFF"
                       "b\xC3\xA9"),
                 kUnknown, kUnknown,
                 "a\xEF\xBF\xBD"
                 "b\xC3\xA9",
                 ""},
        ReadCase{"InvalidBytesInLegacyCharset", Plain("shift_jis", "\x93\xFA\xFF\x96\x7B"),
                 kUnknown, kUnknown, "\xE6\x97\xA5\xEF\xBF\xBD\xE6\x9C\xAC", ""},
        ReadCase{"EncodedNameCutInACharacterKeepsTheRest",
                 "Content-Type: application/pdf; name=\"=?utf-8?q?r=C3=A9sum=C3?=\"\r\n\r\n",
                 kUnknown, kUnknown, "", "r\xC3\xA9sum\xEF\xBF\xBD???#"},
        ReadCase{"RawUtf8NameCutAtItsEnd",
                 "Content-Type: application/pdf; name=\"r\xC3\xA9sum\xC3\"\r\n\r\n", kUnknown,
                 kUnknown, "", "r\xC3\xA9sum\xEF\xBF\xBD???#"}),
    testing_support::RowName());

const std::string kPart = "--b\r\n\r\none\r\n--b--\r\n";

INSTANTIATE_TEST_SUITE_P(
    Parameters, Reading,
    testing::Values(
        ReadCase{"FoldAfterEquals",
                 "Content-Type: multipart/mixed; boundary=\r\n \"----=_Part_1\"\r\n\r\n"
                 "------=_Part_1\r\n\r\none\r\n------=_Part_1--\r\n",
                 kUnknown, kUnknown, "one", ""},
        ReadCase{"BlanksAroundEquals",
                 "Content-Type: multipart/mixed; boundary = b ;\r\n\tx=y\r\n\r\n" + kPart, kUnknown,
                 kUnknown, "one", ""},
        ReadCase{"Rfc2231BoundaryWithCharset",
                 "Content-Type: multipart/mixed; boundary*=us-ascii'en'%62\r\n\r\n" + kPart,
                 kUnknown, kUnknown, "one", ""},
        ReadCase{"EmptyBoundaryIsNoBoundary",
                 "Content-Type: multipart/mixed; boundary=\"\"\r\n\r\n--\r\ntext\r\n", kUnknown,
                 kUnknown, "--\r\ntext\r\n", ""},
        ReadCase{"Rfc2231NameWithCharset",
                 "Content-Type: audio/mpeg\r\n"
                 "Content-Disposition: attachment; filename*=utf-8''caf%C3%A9.mp3\r\n\r\n",
                 kUnknown, kUnknown, "", "caf\xC3\xA9.mp3???#"},
        ReadCase{"Rfc2231Continuations",
                 "Content-Type: text/x-a; name*0=\"This is \";\r\n name*1=\"a test.txt\"\r\n\r\n",
                 kUnknown, kUnknown, "", "This is a test.txt???#"},
        ReadCase{"Rfc2231EncodedContinuationsInOrder",
                 "Content-Type: application/pdf; name*1*=sum%E9.pdf;\r\n"
                 " name*0*=iso-8859-1'fr'r%E9\r\n\r\n",
                 kUnknown, kUnknown, "", "r\xC3\xA9sum\xC3\xA9.pdf???#"},
        ReadCase{"Rfc2231FormWinsOverPlainName",
                 "Content-Type: application/pdf\r\nContent-Disposition: attachment;"
                 " filename=\"a.pdf\"; filename*=utf-8''b.pdf\r\n\r\n",
                 kUnknown, kUnknown, "", "b.pdf???#"},
        ReadCase{"UnquotedValueWithBlanksRunsToSemicolon",
                 "Content-Type: application/x-b; name=This is a test.txt ; x=y\r\n\r\n", kUnknown,
                 kUnknown, "", "This is a test.txt???#"},
        ReadCase{"EncodedWordAsWholeUnquotedValue",
                 "Content-Type: application/pdf; name==?utf-8?B?VGhpcyBpcyBhIHRlc3QucGRm?=\r\n\r\n",
                 kUnknown, kUnknown, "", "This is a test.pdf???#"},
        ReadCase{"EncodedWordHidingSemicolonAndQuote",
                 "Content-Type: application/pdf; name=\"=?utf-8?q?a=3B=22b.pdf?=\"\r\n\r\n",
                 kUnknown, kUnknown, "", "a;\"b.pdf???#"},
        ReadCase{"EscapedQuoteInsideQuotedValue",
                 "Content-Type: application/pdf; name=\"say \\\"hi\\\" C:\\\\x.pdf\"\r\n\r\n",
                 kUnknown, kUnknown, "", "say \"hi\" C:\\x.pdf???#"}),
    testing_support::RowName());

const std::string kForward =
    "From: outer@x\r\nSubject: Fwd: plan\r\n"
    "Content-Type: multipart/mixed; boundary=out\r\n\r\n--out\r\n"
    "Content-Type: text/plain\r\n\r\nsee below\r\n--out\r\n"
    "Content-Type: message/rfc822\r\n\r\n"
    "From: Inner Person <inner@x>\r\nSubject: =?utf-8?q?pl=C3=A4n?=\r\n"
    "Date: Thu, 5 Jan 2023 10:00:00 +0000\r\n"
    "Content-Type: multipart/mixed; boundary=in\r\n\r\n--in\r\n\r\ninner text\r\n--in\r\n"
    "Content-Type: application/pdf; name=doc.pdf\r\n\r\n%PDF\r\n--in--\r\n--out--\r\n";

INSTANTIATE_TEST_SUITE_P(
    Structure, Reading,
    testing::Values(
        ReadCase{"DispositionFilenamePreferredOverName",
                 "Content-Type: image/gif; name=\"a.dat\"\r\n"
                 "Content-Disposition: attachment;\r\n filename=\"test.gif\"\r\n\r\n",
                 kUnknown, kUnknown, "", "test.gif???#"},
        ReadCase{"InlineFilenameIsListed",
                 "Content-Type: image/png\r\nContent-Disposition: inline; filename=i.png\r\n\r\n",
                 kUnknown, kUnknown, "", "i.png???#"},
        ReadCase{"TextWithoutSubtypeIsPlain", "Content-Type: text\r\n\r\nbody", kUnknown, kUnknown,
                 "body", ""},
        ReadCase{"UnparseableTypeIsPlain", "Content-Type: /; charset=utf-8\r\n\r\nbody", kUnknown,
                 kUnknown, "body", ""},
        ReadCase{"TypeWithoutSlashIsPlain", "Content-Type: garbage\r\n\r\nbody", kUnknown, kUnknown,
                 "body", ""},
        ReadCase{"DigestPartsAreMessages",
                 "Content-Type: multipart/digest; boundary=d\r\n\r\n--d\r\n\r\n"
                 "From: a@x\r\nSubject: one\r\n\r\nfirst\r\n--d\r\n\r\n"
                 "Subject: two\r\nContent-Type: text/plain\r\n\r\nsecond\r\n--d--\r\n",
                 kUnknown, kUnknown,
                 "---------- Forwarded message ----------\r\nFrom: a@x\r\nSubject: one\r\n\r\n"
                 "first\r\n\r\n---------- Forwarded message ----------\r\nSubject: two\r\n\r\n"
                 "second",
                 ""},
        ReadCase{"ForwardedMessageOpened", kForward, "outer@x", "Fwd: plan",
                 "see below\r\n\r\n---------- Forwarded message ----------\r\n"
                 "From: Inner Person <inner@x>\r\nSubject: pl\xC3\xA4n\r\n"
                 "Date: Thu, 5 Jan 2023 10:00:00 +0000\r\n\r\ninner text",
                 "doc.pdf???#"},
        ReadCase{"Base64ForwardedMessageOpened",
                 "Content-Type: message/rfc822; name=m.eml\r\nContent-Transfer-Encoding: base64"
                 "\r\n\r\nU3ViamVjdDogcwoKaGk=\r\n",
                 kUnknown, kUnknown,
                 "---------- Forwarded message ----------\r\nSubject: s\r\n\r\nhi", "m.eml???#"}),
    testing_support::RowName());

TEST(ForwardedMessage, HtmlAnywhereMakesTheWholePreviewHtml) {
    CMessageSummary summary;
    summary.LoadBytes(
        "Content-Type: multipart/mixed; boundary=out\r\n\r\n--out\r\n\r\na  <b>\r\n--out\r\n"
        "Content-Type: message/rfc822\r\n\r\nFrom: x@y\r\nContent-Type: text/html\r\n\r\n"
        "<p>inner</p>\r\n--out--\r\n",
        SummaryMode::Full);
    EXPECT_EQ(summary.HtmlBody(),
              "a &nbsp;&lt;b&gt;<hr><p>---------- Forwarded message ----------<br>\n"
              "From: x@y<br>\n</p><p>inner</p>");
}

// Builds messages attached in messages, levels deep, around one text.
std::string Attached(int levels) {
    std::string head;
    for (int i = 0; i < levels; ++i) {
        head += "Subject: " + std::to_string(i) + "\r\nContent-Type: message/rfc822\r\n\r\n";
    }
    return head + "\r\ncore";
}

TEST(ForwardedMessage, NestingCapHoldsAcrossMessagesAndMultiparts) {
    const std::string deep = Attached(CMimeBody::kMaxNesting * 4) + std::string(10, '\0');
    CMimeMessage message;
    (void)message.Parse(deep.data(), static_cast<int64_t>(deep.size() - 10));
    int depth = 0;
    for (const CMimeBody* body = &message; body->EmbeddedMessage() != nullptr;
         body = body->EmbeddedMessage()) {
        ++depth;
    }
    EXPECT_EQ(depth, CMimeBody::kMaxNesting - 1);  // the outer message is the first level

    CMessageSummary summary;
    summary.LoadBytes(deep, SummaryMode::Full);
    EXPECT_NE(summary.PlainBody().find("Subject: 62"), std::string::npos);
    EXPECT_EQ(summary.PlainBody().find("core"), std::string::npos);
}

}  // namespace
