// How messages read: one table per concern (headers, charsets, parameters, structure), each row a
// small message named after its trap and what the list and the preview show of it. Every row
// runs with CR LF and again with LF alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    std::string html = {};  // the preview's HTML body
};

class Reading : public testing::TestWithParam<ReadCase> {
protected:
    static void Check(const std::string& message, const std::string& plain,
                      const std::string& html) {
        const ReadCase& c = GetParam();
        CMessageSummary summary;
        summary.LoadBytes(message, SummaryMode::Light);
        EXPECT_EQ(summary.FromText(), c.from);
        EXPECT_EQ(summary.SubjectText(), c.subject);
        EXPECT_EQ(summary.HasAttachments(), !c.names.empty());
        summary.LoadBytes(message, SummaryMode::Full);
        EXPECT_EQ(summary.PlainBody(), plain);
        EXPECT_EQ(summary.AttachmentNames(), c.names);
        EXPECT_EQ(summary.HtmlBody(), html);
    }
};

TEST_P(Reading, CrLf) {
    Check(GetParam().message, GetParam().plain, GetParam().html);
}
TEST_P(Reading, LfAlone) {
    Check(ToLf(GetParam().message), ToLf(GetParam().plain), ToLf(GetParam().html));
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
        ReadCase{"Utf16IsLittleEndianUnlessItsMarkSaysOtherwise",
                 "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
                 "Content-Type: text/plain; charset=utf-16\r\n\r\nh\0i\0\r\n--b\r\n"
                 "Content-Type: text/plain; charset=utf-16\r\n\r\n\xFE\xFF\0h\0i\r\n--b--\r\n"s,
                 kUnknown, kUnknown, "hi\r\nhi", ""},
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

// A line of blanks ends a header block when no fold, empty line or field follows it: RFC 5322 has
// no empty fold, and the sender meant the empty line. Where the header goes on after it, it is a
// fold, as real mail has it.
INSTANTIATE_TEST_SUITE_P(
    HeaderBlockEnds, Reading,
    testing::Values(
        ReadCase{"SpaceLineEndsHeader", "From: a@b\r\nSubject: s\r\n \r\nbody text\r\n", "a@b", "s",
                 "body text\r\n", ""},
        ReadCase{"TabsAndSpacesLineEndsHeader", "Subject: s\r\n\t \t\r\nDear all, hello\r\n",
                 kUnknown, "s", "Dear all, hello\r\n", ""},
        ReadCase{"BlankLinesEndPartHeaders",
                 "Content-Type: multipart/mixed; boundary=b\r\n \r\n--b\r\n"
                 "Content-Type: text/plain\r\n\t\r\none\r\n--b\r\n"
                 "Content-Type: application/pdf; name=a.pdf\r\n \r\n%PDF\r\n--b--\r\n",
                 kUnknown, kUnknown, "one", "a.pdf???#"},
        ReadCase{"BlankLineEndsForwardedMessageHeader",
                 "Content-Type: message/rfc822\r\n\r\nSubject: in\r\n \r\ninner body", kUnknown,
                 kUnknown,
                 "---------- Forwarded message ----------\r\nSubject: in\r\n\r\ninner body", ""},
        ReadCase{"BlankLineBeforeFirstFieldSkipped", " \r\nSubject: s\r\n\r\nbody", kUnknown, "s",
                 "body", ""},
        ReadCase{"BlankLineAtTheEnd", "Subject: a\r\n \r\n", kUnknown, "a", "", ""},
        ReadCase{"BlankLineBeforeAFoldIsAFold",
                 "Subject: Re: a\r\n \r\n\t=?utf-8?q?b?=\r\nFrom: c@d\r\n\r\nx", "c@d", "Re: a \tb",
                 "x", ""},
        ReadCase{"BlankLineBeforeAFieldIsAFold",
                 "Subject: a\r\n \r\n line\r\n \r\nFrom: c@d\r\n\r\nx", "c@d", "a  line ", "x", ""},
        ReadCase{"BlankLineBeforeTheEmptyLine", "Subject: a\r\n\t\r\n\r\nx", kUnknown, "a\t", "x",
                 ""}),
    testing_support::RowName());

const std::string kMixed = "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n";

// The line break before a delimiter belongs to the delimiter: consecutive text parts are parted
// by a line break (plain) or a rule (HTML), never run together.
INSTANTIATE_TEST_SUITE_P(
    TextPartsParted, Reading,
    testing::Values(
        ReadCase{"TwoPlainPartsOnTwoLines", kMixed + "\r\nhi\r\n--b\r\n\r\nbye\r\n--b--\r\n",
                 kUnknown, kUnknown, "hi\r\nbye", ""},
        ReadCase{"PartEndingInLineBreakGetsNoOther",
                 kMixed + "\r\nSeigo\r\n\r\n--b\r\n\r\nLet\r\n--b--\r\n", kUnknown, kUnknown,
                 "Seigo\r\nLet", ""},
        ReadCase{"EmptyPartAddsNoBreak",
                 kMixed + "\r\nhi\r\n--b\r\n\r\n\r\n--b\r\n\r\nbye\r\n--b--\r\n", kUnknown,
                 kUnknown, "hi\r\nbye", ""},
        ReadCase{"TwoHtmlPartsParted",
                 kMixed + "Content-Type: text/html\r\n\r\n<p>a</p>\r\n--b\r\n"
                          "Content-Type: text/html\r\n\r\n<p>b</p>\r\n--b--\r\n",
                 kUnknown, kUnknown, "", "", "<p>a</p><hr><p>b</p>"},
        ReadCase{"AlternativesAreNotParted",
                 "Content-Type: multipart/alternative; boundary=b\r\n\r\n--b\r\n\r\n"
                 "plain\r\n--b\r\nContent-Type: text/html\r\n\r\n<p>html</p>\r\n--b--\r\n",
                 kUnknown, kUnknown, "plain", "", "<p>html</p>"}),
    testing_support::RowName());

// RFC 2047 6.2: the blanks between adjacent encoded words go, whatever their charsets.
INSTANTIATE_TEST_SUITE_P(
    EncodedWords, Reading,
    testing::Values(ReadCase{"BlankBetweenWordsOfTwoCharsetsDropped",
                             "Subject: =?iso-8859-1?q?caf=E9?= =?utf-8?q?na=C3=AFve?=\r\n\r\n",
                             kUnknown, "caf\xC3\xA9na\xC3\xAFve", "", ""},
                    ReadCase{"WordSplitBetweenCharsetsJoins",
                             "Subject: =?utf-8?q?yo?= =?iso-8859-1?q?u_understand?=\r\n\r\n",
                             kUnknown, "you understand", "", ""},
                    ReadCase{"EncodedBlankNotDoubled",
                             "Subject: =?iso-8859-1?q?caf=E9?= =?utf-8?q?_na=C3=AFve?=\r\n\r\n",
                             kUnknown, "caf\xC3\xA9 na\xC3\xAFve", "", ""},
                    ReadCase{"BlankAndFoldBetweenWordsDropped",
                             "Subject: =?utf-8?q?a?= \r\n =?utf-8?q?b?= c\r\n\r\n", kUnknown,
                             "ab c", "", ""},
                    ReadCase{"CharacterSplitBetweenWords",
                             "Subject: =?utf-8?q?caf=C3?= =?UTF-8?q?=A9?=\r\n\r\n", kUnknown,
                             "caf\xC3\xA9", "", ""},
                    ReadCase{"TextBetweenWordsKept",
                             "Subject: =?utf-8?q?a?= - =?koi8-r?q?b?=\r\n\r\n", kUnknown, "a - b",
                             "", ""}),
    testing_support::RowName());

// A media type written as a quoted string is that type, and a quoted-pair in a quoted parameter
// value is the character it escapes (RFC 5322 3.2.1).
INSTANTIATE_TEST_SUITE_P(
    Quoting, Reading,
    testing::Values(
        ReadCase{"QuotedTypeIsThatType",
                 "Content-Type: \"application/pdf\"; name=a.pdf\r\n\r\n%PDF-1.4", kUnknown,
                 kUnknown, "", "a.pdf???#"},
        ReadCase{"QuotedTypeWithoutNameIsNoText", "Content-Type: \"application/pdf\"\r\n\r\n%PDF",
                 kUnknown, kUnknown, "", ""},
        ReadCase{"QuotedHtmlType", "Content-Type: \"text/html\"\r\n\r\n<p>x</p>", kUnknown,
                 kUnknown, "", "", "<p>x</p>"},
        ReadCase{"QuotedMultipartIsSplit",
                 "Content-Type: \"multipart/mixed\"; boundary=b\r\n\r\n--b\r\n\r\none\r\n--b\r\n"
                 "Content-Type: image/gif; name=i.gif\r\n\r\nGIF\r\n--b--\r\n",
                 kUnknown, kUnknown, "one", "i.gif???#"},
        ReadCase{"QuotedPairIsItsCharacter",
                 "Content-Type: image/gif; name=\"of\\path\\3d.gif\"\r\n\r\n", kUnknown, kUnknown,
                 "", "ofpath3d.gif???#"},
        ReadCase{"QuotedPairsInContinuations",
                 "Content-Type: image/gif\r\nContent-Disposition: attachment;"
                 " filename*0=\"a\\b\"; filename*1=\"\\\\c.gif\"\r\n\r\n",
                 kUnknown, kUnknown, "", "ab\\c.gif???#"}),
    testing_support::RowName());

// Labels outside the Encoding Standard's table that mail still carries.
INSTANTIATE_TEST_SUITE_P(
    CharsetAliases, Reading,
    testing::Values(
        ReadCase{"Unicode11Utf7", Plain("unicode-1-1-utf-7", "+AD0APQA9-"), kUnknown, kUnknown,
                 "===", ""},
        ReadCase{"XUnicode20Utf7", Plain("x-unicode-2-0-utf-7", "Hi Mom -+Jjo--!"), kUnknown,
                 kUnknown, "Hi Mom -\xE2\x98\xBA-!", ""},
        ReadCase{"Utf7WithoutHyphen", Plain("utf7", "A+ImIDkQ."), kUnknown, kUnknown,
                 "A\xE2\x89\xA2\xCE\x91.", ""},
        ReadCase{"Utf7EncodedWord", "Subject: =?utf-7?q?+AOk-t+AOk-?=\r\n\r\n", kUnknown,
                 "\xC3\xA9t\xC3\xA9", "", ""},
        ReadCase{"XMacRomanIsMacintosh", Plain("x-mac-roman", "caf\x8E"), kUnknown, kUnknown,
                 "caf\xC3\xA9", ""},
        ReadCase{"XMacCe", Plain("x-mac-ce", "\x8A"), kUnknown, kUnknown, "\xC3\xA4", ""},
        ReadCase{"XMacGreek", Plain("x-mac-greek", "\xE1"), kUnknown, kUnknown, "\xCE\xB1", ""},
        ReadCase{"XMacTurkish", Plain("x-mac-turkish", "\xDA"), kUnknown, kUnknown, "\xC4\x9E", ""},
        ReadCase{"XMacIcelandic", Plain("x-mac-icelandic", "\xDC"), kUnknown, kUnknown, "\xC3\x90",
                 ""},
        ReadCase{"XMacCroatian", Plain("x-mac-croatian", "\xA9"), kUnknown, kUnknown, "\xC5\xA0",
                 ""},
        ReadCase{"XMacRomanian", Plain("x-mac-romanian", "\xAF"), kUnknown, kUnknown, "\xC8\x98",
                 ""},
        ReadCase{"XMacUkrainian", Plain("x-mac-ukrainian", "\x80"), kUnknown, kUnknown, "\xD0\x90",
                 ""},
        ReadCase{"CpWithHyphen", Plain("cp-1250", "\xB9"), kUnknown, kUnknown, "\xC4\x85", ""},
        ReadCase{"CpWithUnderscoreOutsideTable", Plain("cp_850", "\x82"), kUnknown, kUnknown,
                 "\xC3\xA9", ""},
        ReadCase{"MsAnsi", Plain("ms-ansi", "\x80"), kUnknown, kUnknown, "\xE2\x82\xAC", ""},
        ReadCase{"MsEe", Plain("ms-ee", "\xB9"), kUnknown, kUnknown, "\xC4\x85", ""},
        ReadCase{"MsCyrl", Plain("MS-CYRL", "\xC0"), kUnknown, kUnknown, "\xD0\x90", ""},
        ReadCase{"Iso8859WithoutHyphen", Plain("iso8859-2", "\xB1"), kUnknown, kUnknown, "\xC4\x85",
                 ""},
        ReadCase{"Iso8859WithUnderscores", Plain("ISO_8859_2", "\xB1"), kUnknown, kUnknown,
                 "\xC4\x85", ""},
        ReadCase{"Iso8859JavaSpelling", Plain("ISO8859_15", "\xA4"), kUnknown, kUnknown,
                 "\xE2\x82\xAC", ""},
        ReadCase{"Iso8859Part16", Plain("iso8859-16", "\xAA"), kUnknown, kUnknown, "\xC8\x98", ""},
        ReadCase{"LatinWithHyphen", Plain("latin-2", "\xB1"), kUnknown, kUnknown, "\xC4\x85", ""},
        ReadCase{"Latin9", Plain("latin-9", "\xA4"), kUnknown, kUnknown, "\xE2\x82\xAC", ""},
        ReadCase{"Latin7", Plain("latin7", "\xE6"), kUnknown, kUnknown, "\xC4\x99", ""},
        ReadCase{"AnsiX34Is1252WhenNotUtf8", Plain("ANSI_X3.4-1968", "\x80 5"), kUnknown, kUnknown,
                 "\xE2\x82\xAC 5", ""},
        ReadCase{"UsAsciiIsWindows1252WhenNotUtf8", Plain("us-ascii", "\x80 5"), kUnknown, kUnknown,
                 "\xE2\x82\xAC 5", ""}),
    testing_support::RowName());

// 8-bit text declared ASCII or not declared at all is UTF-8 when it is valid UTF-8, else
// Windows-1252 (headers and bodies alike).
INSTANTIATE_TEST_SUITE_P(
    UndeclaredUtf8, Reading,
    testing::Values(
        ReadCase{"UsAsciiBodyHoldingUtf8", Plain("us-ascii", "Envoy\xC3\xA9"), kUnknown, kUnknown,
                 "Envoy\xC3\xA9", ""},
        ReadCase{"AsciiLabelBodyHoldingUtf8", Plain("ansi_x3.4-1968", "Envoy\xC3\xA9"), kUnknown,
                 kUnknown, "Envoy\xC3\xA9", ""},
        ReadCase{"NoCharsetBodyHoldingUtf8", "Content-Type: text/plain\r\n\r\nEnvoy\xC3\xA9",
                 kUnknown, kUnknown, "Envoy\xC3\xA9", ""},
        ReadCase{"NoContentTypeBodyHoldingUtf8", "Subject: s\r\n\r\nEnvoy\xC3\xA9", kUnknown, "s",
                 "Envoy\xC3\xA9", ""},
        ReadCase{"NoCharsetBodyHoldingLatin", "Content-Type: text/plain\r\n\r\n\xE9t\xE9", kUnknown,
                 kUnknown, "\xC3\xA9t\xC3\xA9", ""},
        ReadCase{"UsAsciiEncodedWordHoldingUtf8", "Subject: =?us-ascii?Q?Envoy=C3=A9?=\r\n\r\n",
                 kUnknown, "Envoy\xC3\xA9", "", ""},
        ReadCase{"UsAsciiEncodedWordHoldingLatin", "Subject: =?us-ascii?Q?Envoy=E9?=\r\n\r\n",
                 kUnknown, "Envoy\xC3\xA9", "", ""},
        ReadCase{"RawUtf8HeaderWithUsAsciiBody",
                 "From: Ren\xC3\xA9 <r@x>\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\nx",
                 "Ren\xC3\xA9 <r@x>", kUnknown, "x", ""},
        ReadCase{"UsAsciiRfc2231NameHoldingUtf8",
                 "Content-Type: application/pdf\r\nContent-Disposition: attachment;"
                 " filename*=us-ascii''Envoy%C3%A9.pdf\r\n\r\n",
                 kUnknown, kUnknown, "", "Envoy\xC3\xA9.pdf???#"}),
    testing_support::RowName());

struct NamesCase {
    const char* name;
    std::string message;  // CR LF
    std::vector<std::string> attachments;
};

class AttachmentNames : public testing::TestWithParam<NamesCase> {};

// Each name stays one whole entry, whatever marks it holds (the joined form with "???#"
// separators cannot say where such names end).
TEST_P(AttachmentNames, KeptWholeCrLfAndLf) {
    for (const std::string& message : {GetParam().message, ToLf(GetParam().message)}) {
        CMessageSummary summary;
        summary.LoadBytes(message, SummaryMode::Full);
        EXPECT_EQ(summary.AttachmentList(), GetParam().attachments);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Marks, AttachmentNames,
    testing::Values(
        NamesCase{"QuestionMarkAndHash",
                  kMixed + "Content-Type: application/pdf; name=\"why?#1.pdf\"\r\n\r\nx\r\n--b\r\n"
                           "Content-Type: image/png; name=\"#2?.png\"\r\n\r\ny\r\n--b--\r\n",
                  {"why?#1.pdf", "#2?.png"}},
        NamesCase{"TheJoinedFormsSeparatorInAName",
                  "Content-Type: text/x-a; name=\"a???#b.txt\"\r\n\r\n",
                  {"a???#b.txt"}},
        NamesCase{"EncodedQuestionMark",
                  "Content-Type: application/pdf; name=\"=?utf-8?q?q=3F_#=3F.pdf?=\"\r\n\r\n",
                  {"q? #?.pdf"}}),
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
