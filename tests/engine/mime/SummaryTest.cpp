/*
 * Checks that CMessageSummary reports the same sender, subject, date, attachment flag, bodies,
 * attachment names and status flags however a message is handed to it: as bytes, as a span of an
 * open mailbox, or as a span of a file named by path. Tables of rows feed small Check helpers, and
 * each CR LF row runs again after ToLf turns it into LF alone. A sweep over mail data compares the
 * light list reading with a full CMimeMessage parse of each file and each mailbox span. The last
 * tests drive MessageOutline through a read callback to show that large parts are skipped or cut
 * and that the outline does not depend on read sizes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/mailbox/MailboxSplitter.h"
#include "engine/mime/CMessageSummary.h"
#include "engine/mime/CMimeMessage.h"
#include "engine/mime/DisplayText.h"
#include "engine/mime/HeaderText.h"
#include "engine/mime/MessageOutline.h"
#include "tests/support/TestSupport.h"

using testing_support::CTempDir;
using testing_support::ReadFile;

namespace {

// Drops each CR that a LF directly follows and keeps every other byte, so "a\r\nb\rc\r" becomes
// "a\nb\rc\r": a lone CR, or a CR as the last byte, stays.
std::string ToLf(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            out += text[i];
        }
    }
    return out;
}

// One row of the light-mode table; name labels the row, and the other fields are the texts and the
// flag that a light load must give.
struct RowCase {
    const char* name;
    std::string message;  // CR LF; run again with LF alone
    std::string from;
    std::string subject;
    // Expected HasAttachments() after the light load.
    bool attachments;
};

// Check loads the given bytes in light mode and compares them with the row. The sender and the
// flag always come from the row, while the subject is passed in so that the LF run can compare
// against a converted subject.
class LightLoad : public testing::TestWithParam<RowCase> {
protected:
    void Check(const std::string& message, const std::string& subject) {
        CMessageSummary summary;
        summary.LoadBytes(message, SummaryMode::Light);
        EXPECT_EQ(summary.FromText(), GetParam().from);
        EXPECT_EQ(summary.SubjectText(), subject);
        EXPECT_EQ(summary.HasAttachments(), GetParam().attachments);
    }
};

TEST_P(LightLoad, CrLf) {
    Check(GetParam().message, GetParam().subject);
}
// The expected subject goes through ToLf as well, so a subject that kept a CR LF would still match
// the LF-only input.
TEST_P(LightLoad, LfAlone) {
    Check(ToLf(GetParam().message), ToLf(GetParam().subject));
}

// Top-level header block of a multipart/mixed message with boundary x, already ended by its blank
// line; rows append parts that start with "--x".
const std::string kMixed = "From: a@b\r\nContent-Type: multipart/mixed; boundary=x\r\n\r\n";

// The rows show several rules. Leading zero bytes are skipped, and an all-zero span gives
// "Unknown" for both texts. A "From - " separator line is not the From field. Folded and encoded
// subjects are unfolded and decoded. Raw bytes that are not UTF-8 are read as Windows-1252, and a
// cut header keeps the fields that ended before the cut. A part counts as an attachment through a
// name in Content-Type, a filename in Content-Disposition, a named attached message, or a named
// part inside an attached message.
INSTANTIATE_TEST_SUITE_P(
    Summary, LightLoad,
    testing::Values(
        RowCase{"ZeroBytePrefixSkipped", std::string(5, '\0') + "From: a@b\r\nSubject: s\r\n\r\nx",
                "a@b", "s", false},
        RowCase{"AllZeroSpan", std::string(64, '\0'), "Unknown", "Unknown", false},
        RowCase{"MissingFieldsUnknown", "X-Other: 1\r\n\r\nbody", "Unknown", "Unknown", false},
        RowCase{"SeparatorLineIsNotFrom", "From - Thu Jan  5 10:00:00 2023\r\nSubject: s\r\n\r\n",
                "Unknown", "s", false},
        RowCase{"FoldedSubjectUnfolded", "Subject: one\r\n two\r\n\r\n", "Unknown", "one two",
                false},
        RowCase{"EncodedUtf8Subject", "Subject: =?UTF-8?B?UsOpc3Vtw6k=?=\r\n\r\n", "Unknown",
                "R\xC3\xA9sum\xC3\xA9", false},
        RowCase{"EncodedLatin1SubjectConverted", "Subject: =?iso-8859-1?q?caf=E9_cr=E8me?=\r\n\r\n",
                "Unknown", "caf\xC3\xA9 cr\xC3\xA8me", false},
        RowCase{"RawUtf8Kept", "From: J\xC3\xB6hn\r\n\r\n", "J\xC3\xB6hn", "Unknown", false},
        RowCase{"RawBytesAsWindows1252", "Subject: caf\xE9 \x80\r\n\r\n", "Unknown",
                "caf\xC3\xA9 \xE2\x82\xAC", false},
        RowCase{"TruncatedHeaderKeepsEarlierFields", "From: a@b\r\nSubject: cut", "a@b", "Unknown",
                false},
        RowCase{"NamedSinglePart",
                "From: a@b\r\nContent-Type: application/pdf; name=\"a.pdf\"\r\n\r\n", "a@b",
                "Unknown", true},
        RowCase{"NamedPart",
                kMixed + "--x\r\n\r\nhi\r\n--x\r\nContent-Type: application/pdf; name=\"a.pdf\"\r\n"
                         "Content-Transfer-Encoding: base64\r\n\r\nQUJD\r\n--x--\r\n",
                "a@b", "Unknown", true},
        RowCase{"DispositionFilenameIsAttachment",
                kMixed +
                    "--x\r\nContent-Type: application/pdf\r\n"
                    "Content-Disposition: attachment; filename=\"a.pdf\"\r\n\r\nx\r\n--x--\r\n",
                "a@b", "Unknown", true},
        RowCase{"NamedAttachedMessage",
                kMixed + "--x\r\nContent-Type: message/rfc822; name=\"m.eml\"\r\n\r\n"
                         "From: c@d\r\n\r\nx\r\n--x--\r\n",
                "a@b", "Unknown", true},
        RowCase{"AttachedMessageCountsItsAttachments",
                kMixed +
                    "--x\r\nContent-Type: message/rfc822\r\n\r\n"
                    "From: c@d\r\nContent-Type: image/png; name=\"i.png\"\r\n\r\nx\r\n--x--\r\n",
                "a@b", "Unknown", true}),
    testing_support::RowName());

// One full-mode row: the expected plain and HTML bodies and the joined attachment names, where an
// empty string means no attachment.
struct BodyCase {
    const char* name;
    std::string message;  // CR LF; run again with LF alone
    std::string plain;
    std::string html;
    std::string names;
};

// Loads in full mode and checks both bodies and the names; the attachment flag is expected to be
// true exactly when the expected names are not empty.
class FullLoad : public testing::TestWithParam<BodyCase> {
protected:
    static void Check(const std::string& message, const std::string& plain, const std::string& html,
                      const std::string& names) {
        CMessageSummary summary;
        summary.LoadBytes(message, SummaryMode::Full);
        EXPECT_EQ(summary.PlainBody(), plain);
        EXPECT_EQ(summary.HtmlBody(), html);
        EXPECT_EQ(summary.AttachmentNames(), names);
        EXPECT_EQ(summary.HasAttachments(), !names.empty());
    }
};

TEST_P(FullLoad, CrLf) {
    Check(GetParam().message, GetParam().plain, GetParam().html, GetParam().names);
}
// The names are passed unchanged because no row puts a line break in them, while the bodies keep
// the line endings of their input and so are converted too.
TEST_P(FullLoad, LfAlone) {
    Check(ToLf(GetParam().message), ToLf(GetParam().plain), ToLf(GetParam().html),
          GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    Summary, FullLoad,
    testing::Values(
        BodyCase{"NoContentTypeIsPlain", "From: a\r\n\r\nline 1\r\nline 2\r\n",
                 "line 1\r\nline 2\r\n", "", ""},
        BodyCase{"AlternativeFillsBoth",
                 kMixed + "--x\r\nContent-Type: text/plain\r\n\r\nplain\r\n--x\r\n"
                          "Content-Type: text/html\r\n\r\n<b>html</b>\r\n--x--\r\n",
                 "plain", "<b>html</b>", ""},
        BodyCase{"TwoPlainPartsAppendedOnTwoLines",
                 kMixed + "--x\r\nContent-Type: text/plain\r\n\r\none\r\n--x\r\n"
                          "Content-Type: text/plain\r\n\r\ntwo\r\n--x--\r\n",
                 "one\r\ntwo", "", ""},
        BodyCase{"FieldNamesContainingContentTypeIgnored",
                 "X-Content-Type-Options: nosniff\r\nContent-Type: text/plain\r\n\r\nshown",
                 "shown", "", ""},
        BodyCase{"UpperCaseHtmlWithCharset",
                 "Content-Type: TEXT/HTML; charset=\"ISO-8859-1\"\r\n\r\n<p>caf\xE9</p>", "",
                 "<p>caf\xC3\xA9</p>", ""},
        BodyCase{"QuotedPrintableUtf8Body",
                 "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: "
                 "quoted-printable\r\n\r\nR=C3=A9sum=C3=A9 a_b",
                 "R\xC3\xA9sum\xC3\xA9 a_b", "", ""},
        BodyCase{"ZeroBytesInTextBecomeBlanks", std::string("\r\na\0b\0c", 7), "a b c", "", ""},
        BodyCase{"OtherTextSubtypesNotShown",
                 kMixed + "--x\r\nContent-Type: text/enriched\r\n\r\nrich\r\n--x\r\n"
                          "Content-Type: text/calendar\r\n\r\ncal\r\n--x--\r\n",
                 "", "", ""},
        BodyCase{"NamesInOrderWithSeparator",
                 kMixed + "--x\r\nContent-Type: application/pdf; name=\"a.pdf\"\r\n\r\n%PDF\r\n"
                          "--x\r\nContent-Type: text/plain; name=b.txt\r\n\r\nnote\r\n"
                          "--x\r\nContent-Type: image/png\r\nContent-Disposition: attachment;"
                          " filename=c.png\r\n\r\nPNG\r\n--x--\r\n",
                 "note", "", "a.pdf???#b.txt???#c.png???#"},
        BodyCase{"EncodedNameConverted",
                 "Content-Type: application/pdf; name=\"=?iso-8859-1?q?r=E9sum=E9.pdf?=\"\r\n\r\n"
                 "x",
                 "", "", "r\xC3\xA9sum\xC3\xA9.pdf???#"}),
    testing_support::RowName());

// One status row: the header lines placed between the separator line and the From field, and the
// three flags expected from them.
struct StatusCase {
    const char* name;
    std::string head;  // the header lines after the separator
    bool read;
    bool flagged;
    bool deleted;
};

// Going by the rows, 0001 sets read, 0008 sets deleted, 0009 sets both, and 000C sets flagged and
// deleted, so 0004 is the flagged bit. The field name matches in any case and without a blank
// after the colon. Bad hex, a sign, an empty value or a field only sharing the prefix gives no
// flags, and so does a field found after the first blank line.
const StatusCase kStatusCases[] = {
    {"Read", "X-Mozilla-Status: 0001\n", true, false, false},
    {"ReadAndDeleted", "X-Mozilla-Status: 0009\n", true, false, true},
    {"DeletedUnread", "X-Mozilla-Status: 0008\n", false, false, true},
    {"FlaggedInUpperCase", "x-mozilla-status:000C\n", false, true, true},
    {"InvalidHexIsNoFlags", "X-Mozilla-Status: 00g9\n", false, false, false},
    {"SignedValueIsNoFlags", "X-Mozilla-Status: -8\n", false, false, false},
    {"EmptyValueIsNoFlags", "X-Mozilla-Status:\n", false, false, false},
    {"MissingFieldIsNoFlags", "X-Mozilla-Status2: 00000008\n", false, false, false},
    {"OnlyTheFirstHeaderBlockCounts", "Content-Type: message/rfc822\n\nX-Mozilla-Status: 0008\n",
     false, false, false},
};

class SummaryStatus : public testing::TestWithParam<StatusCase> {};

// The flags come from the first header block; the list and the save read them alike.
TEST_P(SummaryStatus, FlagsOfTheFirstHeaderBlock) {
    const StatusCase& c = GetParam();
    // A mailbox separator line, the row's header lines, a From field, then a body.
    const std::string message =
        "From - Mon Jan  2 10:00:00 2023\n" + c.head + "From: a@example.org\n\nbody\n";
    CMessageSummary summary;
    summary.LoadBytes(message, SummaryMode::Light);
    EXPECT_EQ(summary.Status().Read(), c.read);
    EXPECT_EQ(summary.Status().Flagged(), c.flagged);
    EXPECT_EQ(summary.Status().Deleted(), c.deleted);
    // MozillaStatus::FromHeader on the same bytes must give the status that the light load found.
    EXPECT_EQ(MozillaStatus::FromHeader(message), summary.Status());
    // A full load leaves the status of the light one.
    summary.LoadBytes("X-Mozilla-Status: 0000\n\n", SummaryMode::Full);
    EXPECT_EQ(summary.Status().Deleted(), c.deleted);
}

INSTANTIATE_TEST_SUITE_P(Table, SummaryStatus, testing::ValuesIn(kStatusCases),
                         testing_support::RowName());

// A summary loaded more than once must not keep results of the previous load; each mode replaces
// only what it reads.
TEST(SummaryLoad, ReusedSummaryReplacesItsResults) {
    CMessageSummary summary;
    // name=x makes the single text/plain part both the body and a listed attachment, so the next
    // load has to clear the list.
    summary.LoadBytes("From: a\r\nContent-Type: text/plain; name=x\r\n\r\nhello",
                      SummaryMode::Full);
    EXPECT_EQ(summary.PlainBody(), "hello");
    // Full mode does not set the header texts, so From keeps its starting "Unknown" even though
    // the message has a From field.
    EXPECT_EQ(summary.FromText(), "Unknown");  // full mode leaves the header texts alone
    summary.LoadBytes("From: b\r\n\r\nbye", SummaryMode::Full);
    EXPECT_EQ(summary.PlainBody(), "bye");
    EXPECT_FALSE(summary.HasAttachments());
    EXPECT_EQ(summary.AttachmentNames(), "");

    summary.LoadBytes("From: c\r\n\r\n", SummaryMode::Light);
    EXPECT_EQ(summary.FromText(), "c");
    summary.LoadBytes("Subject: d\r\n\r\n", SummaryMode::Light);
    // A second light load without a From field resets it to "Unknown" rather than keeping "c".
    EXPECT_EQ(summary.FromText(), "Unknown");
}

TEST(SummaryLoad, ReadsSpansFromAnOpenMailboxOrTheCurrentSource) {
    // Two messages back to back, each starting with a "From - " separator; their spans are
    // {offset, length} within the file.
    const std::string first = "From - x\r\nFrom: one@x\r\nSubject: first\r\n\r\nbody 1\r\n";
    const std::string second =
        "From - y\r\nFrom: two@x\r\nContent-Type: text/plain; name=\"n.txt\"\r\n\r\nbody 2\r\n";
    CTempDir dir;
    const auto path = dir.Write("Inbox", first + second);

    // One open handle serves several loads, the way the list reads a mailbox.
    FileHandle file = OpenFile(path.string(), OpenKind::Raw);
    ASSERT_TRUE(file.IsOpen());
    CMessageSummary list;
    list.Load(file, {0, first.size()}, SummaryMode::Light);
    EXPECT_EQ(list.FromText(), "one@x");
    EXPECT_FALSE(list.HasAttachments());
    list.Load(file, {first.size(), second.size()}, SummaryMode::Light);
    EXPECT_EQ(list.FromText(), "two@x");
    // The second message has no Subject field, so "Unknown" replaces the first message's subject.
    EXPECT_EQ(list.SubjectText(), "Unknown");
    EXPECT_TRUE(list.HasAttachments());
    // A span running past the end of the file reads zero bytes there.
    list.Load(file, {first.size(), second.size() + 100}, SummaryMode::Light);
    EXPECT_EQ(list.FromText(), "two@x");

    CMessageSummary preview;
    // The path form opens the file itself for this one load.
    preview.Load(path.string(), {first.size(), second.size()}, SummaryMode::Full);
    EXPECT_EQ(preview.PlainBody(), "body 2\r\n");
    EXPECT_EQ(preview.AttachmentNames(), "n.txt???#");

    // A missing file leaves empty results instead of the ones from the earlier load.
    preview.Load((dir.Path() / "missing").string(), {0, first.size()}, SummaryMode::Full);
    EXPECT_EQ(preview.PlainBody(), "");
    EXPECT_FALSE(preview.HasAttachments());
    preview.Load(path.string(), {first.size(), second.size()}, SummaryMode::Full);
    // A default FileHandle is not open; the load before it filled the body, so an empty body here
    // shows the load cleared it.
    preview.Load(FileHandle(), {0, first.size()}, SummaryMode::Full);
    EXPECT_EQ(preview.PlainBody(), "") << "no file, no bytes: nothing is read from elsewhere";
    EXPECT_FALSE(preview.HasAttachments());
}

// A type that the parser reads as multipart by its prefix ("multipartX") is split by the list's
// reading too, so the list's attachment flag equals the preview's.
TEST(SummaryLoad, AMultipartTypeWithAStrayByteIsSplitInBothModes) {
    const std::string message =
        "From: a@b\r\nContent-Type: multipart\x8cmixed; boundary=x\r\n\r\n--x\r\n"
        "Content-Type: application/pdf; name=\"a.pdf\"\r\n\r\nPDF\r\n--x--\r\n";
    CMessageSummary list;
    list.LoadBytes(message, SummaryMode::Light);
    CMessageSummary preview;
    preview.LoadBytes(message, SummaryMode::Full);
    EXPECT_EQ(list.HasAttachments(), preview.HasAttachments());
    // The stray byte between "multipart" and "mixed" still lets the full parse split the parts and
    // find the named PDF.
    EXPECT_EQ(preview.AttachmentNames(), "a.pdf???#");
}

TEST(SummaryLoad, InlineImageByContentId) {
    CMessageSummary summary;
    summary.LoadBytes(kMixed +
                          "--x\r\nContent-Type: text/html\r\n\r\n<img src=\"cid:img1@x\">\r\n"
                          "--x\r\nContent-Type: image/png\r\nContent-ID: <img1@x>\r\n"
                          "Content-Transfer-Encoding: base64\r\n\r\nUE5H\r\n--x--\r\n",
                      SummaryMode::Full);
    std::string bytes;
    // The id is found without its angle brackets, and the part's base64 body comes back decoded.
    EXPECT_TRUE(summary.ContentById("img1@x", bytes));
    EXPECT_EQ(bytes, "PNG");
    // The bracketed form of the same id is accepted too.
    EXPECT_TRUE(summary.ContentById("<img1@x>", bytes));
    EXPECT_FALSE(summary.ContentById("other@x", bytes));
    // A failed lookup clears the output string instead of leaving the previous bytes in it.
    EXPECT_EQ(bytes, "");
}

// Attachments are read again from the file, whole and decoded, only when the user asks: the
// summary keeps none of their bytes. An attached message is handed out as the message itself.
TEST(SummaryLoad, AttachmentContentIsReadAgainFromTheFile) {
    const std::string inner = "From: in@x\r\nSubject: inner\r\n\r\ninner body\r\n";
    // The parts are an unnamed text/plain body, a base64 binary, an unencoded attached message and
    // a base64-encoded attached message; only the last three have names.
    const std::string message =
        kMixed + "--x\r\nContent-Type: text/plain\r\n\r\nhello\r\n" +
        "--x\r\nContent-Type: application/octet-stream; name=\"a.bin\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\nUE5H\r\n" +
        "--x\r\nContent-Type: message/rfc822; name=\"fwd.eml\"\r\n\r\n" + inner +
        "--x\r\nContent-Type: message/rfc822; name=\"enc.eml\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\nRnJvbTogZUB4DQoNCmU=\r\n--x--\r\n";
    // A first message ahead of the one under test, so the span's offset is not zero.
    const std::string before = "From - x\r\nSubject: first\r\n\r\n1\r\n";
    CTempDir dir;
    const std::string path = dir.Write("Inbox", before + "From - y\r\n" + message).string();
    // The offset points at the separator line of the second message, and 10 is the length of "From
    // - y\r\n".
    const MessageSpan span{before.size(), message.size() + 10};  // "From - y" line included

    CMessageSummary summary;
    summary.Load(path, span, SummaryMode::Full);
    // Only named parts are listed, in part order; the plain body is not.
    ASSERT_EQ(summary.AttachmentList(), (std::vector<std::string>{"a.bin", "fwd.eml", "enc.eml"}));
    struct Case {
        size_t index;
        bool found;
        std::string bytes;
    };
    // Index 1 returns the inner message without the CR LF that belongs to the delimiter, index 2
    // returns the encoded message decoded, and index 3 lies past the list, so the call fails.
    for (const Case& c :
         {Case{0, true, "PNG"}, Case{1, true, "From: in@x\r\nSubject: inner\r\n\r\ninner body"},
          Case{2, true, "From: e@x\r\n\r\ne"}, Case{3, false, ""}}) {
        // The output starts non-empty, so each case also shows that it is overwritten or cleared.
        std::string bytes = "stale";
        EXPECT_EQ(CMessageSummary::AttachmentContent(path, span, c.index, bytes), c.found)
            << c.index;
        EXPECT_EQ(bytes, c.bytes) << c.index;
    }
    std::string bytes;
    // A path that does not exist gives false.
    EXPECT_FALSE(
        CMessageSummary::AttachmentContent((dir.Path() / "gone").string(), span, 0, bytes));
}

// An image the HTML shows through its Content-ID is part of the body, not an attachment; an
// image with a Content-ID that the HTML never shows, or that is marked as an attachment, stays
// listed (else nothing would show it). Each listed entry keeps the place of its part, so that
// reading it again gets its own bytes; the HTML's remote images are named, never loaded.
TEST(SummaryLoad, InlineImagesAreNotListedAndListedPartsKeepTheirPlace) {
    // The HTML refers to shown@x and marked@x and to a remote image. Of the parts, shown.png is
    // referred to and inline, unshown.png is never referred to, and marked.png is referred to but
    // marked as an attachment.
    const std::string message =
        kMixed +
        "--x\r\nContent-Type: text/html\r\n\r\n<img src=\"cid:shown@x\"><img "
        "src=\"cid:marked@x\"><img src=\"http://t.example/p.gif\">\r\n"
        "--x\r\nContent-Type: image/png; name=\"shown.png\"\r\nContent-ID: <shown@x>\r\n"
        "Content-Disposition: inline\r\n\r\nS\r\n"
        "--x\r\nContent-Type: image/png; name=\"unshown.png\"\r\nContent-ID: <unshown@x>\r\n"
        "\r\nU\r\n"
        "--x\r\nContent-Type: image/png; name=\"marked.png\"\r\nContent-ID: <marked@x>\r\n"
        "Content-Disposition: attachment\r\n\r\nM\r\n--x--\r\n";
    CTempDir dir;
    const std::string path = dir.Write("Inbox", message).string();
    const MessageSpan span{0, message.size()};
    CMessageSummary summary;
    summary.Load(path, span, SummaryMode::Full);
    // Only shown.png is left out of the list.
    EXPECT_EQ(summary.AttachmentList(), (std::vector<std::string>{"unshown.png", "marked.png"}));
    // Indices count every named part, shown.png being 0, so the listed entries map to 1 and 2 and
    // AttachmentContent reads the right part for each.
    EXPECT_EQ(summary.AttachmentParts(), (std::vector<size_t>{1, 2}));
    EXPECT_TRUE(summary.HasAttachments());
    // The remote address is collected from the HTML image source only as text.
    EXPECT_EQ(summary.RemoteAddresses(), std::vector<std::string>{"http://t.example/p.gif"});
    std::string bytes;
    ASSERT_TRUE(
        CMessageSummary::AttachmentContent(path, span, summary.AttachmentParts()[0], bytes));
    EXPECT_EQ(bytes, "U");

    // Every named part from one read, in the same order, and nothing past the length cap.
    const FileHandle file = OpenFile(path, OpenKind::Raw);
    std::vector<std::string> all;
    // The limit equals the span length; the sink gets each named part once with indices 0, 1 and 2
    // in order, and the call reports success.
    EXPECT_TRUE(CMessageSummary::EachAttachmentContent(
        file, span, message.size(), [&all](size_t index, std::string_view content) {
            // The index must equal the count received so far, so no part is skipped or repeated.
            EXPECT_EQ(index, all.size());
            all.emplace_back(content);
            return true;
        }));
    EXPECT_EQ(all, (std::vector<std::string>{"S", "U", "M"}));
    // A limit one byte below the span length makes the call fail.
    EXPECT_FALSE(CMessageSummary::EachAttachmentContent(
        file, span, message.size() - 1, [](size_t, std::string_view) { return true; }));
    // A sink that returns false makes the call return false.
    EXPECT_FALSE(CMessageSummary::EachAttachmentContent(
        file, span, message.size(), [](size_t, std::string_view) { return false; }))
        << "a sink that stops is told";

    // The address in a plain-text body is not collected, and the remote list from the earlier HTML
    // load is cleared.
    summary.LoadBytes("From: a@b\r\n\r\nplain http://t.example/p.gif\r\n", SummaryMode::Full);
    EXPECT_TRUE(summary.RemoteAddresses().empty()) << "plain text loads nothing";
}

TEST(DisplayText, ConvertsDeclaredCharsetsAndFallsBack) {
    // The declared charset is converted. An unknown charset, or one with a suffix, leaves text
    // that is already UTF-8 as it is.
    EXPECT_EQ(ToDisplayText("caf\xE9", "ISO-8859-1"), "caf\xC3\xA9");
    EXPECT_EQ(ToDisplayText("\x1B$B$3$s\x1B(B", "iso-2022-jp"), "\xE3\x81\x93\xE3\x82\x93");
    EXPECT_EQ(ToDisplayText("caf\xC3\xA9", "x-no-such-charset"), "caf\xC3\xA9");
    EXPECT_EQ(ToDisplayText("caf\xC3\xA9", "utf-8//IGNORE"), "caf\xC3\xA9");
    // A cut-off UTF-8 sequence becomes one replacement character.
    EXPECT_EQ(ToDisplayText("\xE9\x81", "utf-8"), "\xEF\xBF\xBD");  // one cut-off character
    // With no charset, this invalid sequence is converted byte by byte, giving three characters.
    EXPECT_EQ(ToDisplayText("\xED\xA0\x80", ""), "\xC3\xAD\xC2\xA0\xE2\x82\xAC");  // a surrogate
    // Only that the result repeats and is valid UTF-8 is checked, not the exact text.
    EXPECT_EQ(ToDisplayText("plain", "utf-16"), ToDisplayText("plain", "utf-16"));
    EXPECT_TRUE(IsValidUtf8(ToDisplayText("plain", "utf-16")));
}

// What the list shows must equal what a full parse of every part gives.
void ExpectLightEqualsFull(const std::string& bytes, const std::string& where) {
    // Failures name the file and span that caused them.
    SCOPED_TRACE(where);
    // Leading zero bytes are skipped before the parse, the way the summary skips them.
    size_t start = 0;
    while (start < bytes.size() && bytes[start] == '\0') {
        ++start;
    }
    const std::string text = bytes.substr(start);
    // Parse is given only text.size(), so the ten zero bytes lie past the stated length.
    const std::string buffer = text + std::string(10, '\0');
    CMimeMessage full;
    (void)full.Parse(buffer.data(), static_cast<int64_t>(text.size()));
    std::vector<const CMimeBody*> leaves;
    full.CollectLeaves(leaves);
    bool named = false;
    std::string charset;
    // The charset comes from the top-level Content-Type first, and otherwise from the text leaves,
    // in order, until one sets it.
    if (const CMimeHeaderField* type = full.FindField("Content-Type")) {
        type->GetParameter("charset", charset);
    }
    // A split body is named if any of its parts is; a leaf is named if it has an attachment name
    // or holds an attached message with a named part. The std::function lets the lambda call
    // itself.
    const std::function<bool(const CMimeBody&)> anyNamed = [&anyNamed](const CMimeBody& body) {
        if (body.IsSplit()) {
            return std::any_of(body.Parts().begin(), body.Parts().end(),
                               [&anyNamed](const auto& part) { return anyNamed(*part); });
        }
        return body.HasAttachmentName() ||
               (body.EmbeddedMessage() != nullptr && anyNamed(*body.EmbeddedMessage()));
    };
    named = anyNamed(full);
    for (const CMimeBody* leaf : leaves) {
        const CMimeHeaderField* type = leaf->FindField("Content-Type");
        if (charset.empty() && type != nullptr && leaf->Type().IsType("text")) {
            type->GetParameter("charset", charset);
        }
    }
    // Decodes a top-level field with the chosen charset; a missing field or an empty result gives
    // "Unknown", as the summary shows it.
    const auto shown = [&full, &charset](const char* name) {
        const CMimeHeaderField* field = full.FindField(name);
        const std::string display =
            field == nullptr ? "" : HeaderText::Decode(field->RawValue().c_str(), charset);
        return display.empty() ? std::string("Unknown") : display;
    };
    CMessageSummary summary;
    summary.LoadBytes(bytes, SummaryMode::Light);
    // The light load must match the full parse on the attachment flag and all four header texts;
    // the full load is checked on the flag only.
    EXPECT_EQ(summary.HasAttachments(), named);
    EXPECT_EQ(summary.FromText(), shown("From"));
    EXPECT_EQ(summary.ToText(), shown("To"));
    EXPECT_EQ(summary.SubjectText(), shown("Subject"));
    EXPECT_EQ(summary.DateText(), shown("Date"));
    CMessageSummary preview;
    preview.LoadBytes(bytes, SummaryMode::Full);
    EXPECT_EQ(preview.HasAttachments(), named);
}

// Every file of the committed fixtures, and of the shared corpus when present.
class SummarySweep : public testing::TestWithParam<std::filesystem::path> {};

// Every regular file is compared whole and then split into mailbox spans, each compared on its
// own.
TEST_P(SummarySweep, EveryMessageParsesAndTheListMatchesAFullParse) {
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(GetParam())) {
        if (!entry.is_regular_file()) {
            continue;
        }
        ++files;
        const std::string bytes = ReadFile(entry.path());
        ExpectLightEqualsFull(bytes, entry.path().string());
        testing_support::CMemoryReader reader(bytes);
        // The splitter runs over an in-memory reader holding the same bytes, so span offsets index
        // into bytes.
        MailboxSplitter splitter(nullptr);
        splitter.SplitMailbox(reader, reader.Size());
        for (const MessageSpan& span : splitter.Spans()) {
            ExpectLightEqualsFull(bytes.substr(span.offset, span.length),
                                  entry.path().string() + " @" + std::to_string(span.offset));
        }
    }
    // More than ten files must be found, so an empty or wrong root fails instead of passing with
    // no checks.
    EXPECT_GT(files, 10u);
}

INSTANTIATE_TEST_SUITE_P(Data, SummarySweep, testing::ValuesIn(testing_support::MailDataRoots()),
                         testing_support::MailDataRootName);

struct CorpusCase {
    const char* name;
    std::string file;
    std::string from;
    std::string subject;
    std::string names;
};

// The rows with their files looked up under root.
std::vector<CorpusCase> Under(const std::filesystem::path& root, std::vector<CorpusCase> rows) {
    for (CorpusCase& row : rows) {
        row.file = (root / row.file).string();
    }
    return rows;
}

class CorpusMessages : public testing::TestWithParam<CorpusCase> {};

// The light load gives sender, subject and flag; the same summary then loads in full mode for the
// names.
TEST_P(CorpusMessages, ShowSenderSubjectAndAttachments) {
    const std::string bytes = ReadFile(GetParam().file);
    ASSERT_FALSE(bytes.empty()) << GetParam().file;
    CMessageSummary summary;
    summary.LoadBytes(bytes, SummaryMode::Light);
    EXPECT_EQ(summary.FromText(), GetParam().from);
    EXPECT_EQ(summary.SubjectText(), GetParam().subject);
    EXPECT_EQ(summary.HasAttachments(), !GetParam().names.empty());
    summary.LoadBytes(bytes, SummaryMode::Full);
    EXPECT_EQ(summary.AttachmentNames(), GetParam().names);
}

// Fixture files of the repository; the same rows follow for the shared corpus, with texts taken
// from its files.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, CorpusMessages,
    testing::ValuesIn(Under(
        testing_support::FixturePath("eml"),
        {
            // The file name in Content-Disposition wins over the name in Content-Type (RFC 2183).
            CorpusCase{"SavedWithSeparatorHtmlAndPdf", "separator-html-attachment",
                       "Foo Bar <foo@example.com>", "html with an attachment", "check.pdf???#"},
            CorpusCase{"AlternativeRelatedAndAttachment", "alternative-related-attachment.eml",
                       "ann@example.org", "plain text + (HTML + inline image) + attachment",
                       "attached.png???#"},
            CorpusCase{"AttachedMessage", "attached-message.eml", "ann@example.org",
                       "a message with an attached message", "attached-message.eml???#"},
            CorpusCase{"UpperCaseNameParameter", "upper-case-name-parameter.eml",
                       "Ann Example <ann@example.org>", "only an attachment", "notes.gz???#"},
            CorpusCase{"PdfCrLf", "pdf-crlf.eml", "Test Tester <tester@example.org>",
                       "A PDF with \xF0\x9F\x8E\x89 Unicode in it \xF0\x9F\x8D\xBF",
                       "broken.pdf???#"},
            CorpusCase{"PdfLf", "pdf-lf.eml", "Test Tester <tester@example.org>",
                       "A PDF with \xF0\x9F\x8E\x89 Unicode in it \xF0\x9F\x8D\xBF",
                       "broken.pdf???#"},
            CorpusCase{"RawUtf8Headers", "utf8-headers.eml",
                       "\"J\xC3\xB6hn Doe\" <jd\xC3\xB6"
                       "e@m\xC3\xA4"
                       "chine.example>",
                       "S\xC3\xA4ying Hello", ""},
            CorpusCase{"NoFromField", "no-from-field", "Unknown", "mail with no from", ""},
        })),
    testing_support::RowName());

// The same readings on the real files of the shared corpus, when it is beside the checkout.
INSTANTIATE_TEST_SUITE_P(
    SharedCorpus, CorpusMessages,
    testing::ValuesIn(
        testing_support::HasCorpus()
            ? Under(testing_support::CorpusPath(""),
                    {
                        CorpusCase{"SavedWithSeparatorHtmlAndPdf", "eml/tb/external-attach-test",
                                   "Foo Bar <xxx@example.com>", "external attach test",
                                   "check.pdf???#"},
                        CorpusCase{"AlternativeRelatedAndAttachment",
                                   "eml/tb/10-plaintext-html-embedded-image-attachment.eml",
                                   "test@example.com",
                                   "10 plaintext + (HTML + embedded image) + attachment",
                                   "attach2.png???#"},
                        CorpusCase{"AttachedMessage", "eml/tb/multipart-message-4.eml",
                                   "test@example.com", "Test message with attached message",
                                   "attached-message.eml???#"},
                        CorpusCase{"UpperCaseNameParameter",
                                   "eml/rubymail/attachment_only_email.eml",
                                   "Ryan Finnie <rfinnie@domain.dom>",
                                   "this message JUST contains an attachment", "blah.gz???#"},
                        CorpusCase{"PdfCrLf", "eml/rubymail/attachment_pdf.eml",
                                   "Test Tester <xxxx@xxxx.com>",
                                   "Another PDF with \xF0\x9F\x8E\x89 Unicode chars in it "
                                   "\xF0\x9F\x8D\xBF",
                                   "broken.pdf???#"},
                        CorpusCase{"PdfLf", "eml/rubymail/attachment_pdf_lf.eml",
                                   "Test Tester <xxxx@xxxx.com>",
                                   "Another PDF with \xF0\x9F\x8E\x89 Unicode chars in it "
                                   "\xF0\x9F\x8D\xBF",
                                   "broken.pdf???#"},
                        CorpusCase{"RawUtf8Headers", "eml/rubymail/utf8_headers.eml",
                                   "\"J\xC3\xB6hn Doe\" <jd\xC3\xB6"
                                   "e@m\xC3\xA4"
                                   "chine.example>",
                                   "S\xC3\xA4ying Hello", ""},
                        CorpusCase{"NoFromField", "eml/tb/mail-without-from", "Unknown",
                                   "mail with no from", ""},
                    })
            : std::vector<CorpusCase>{}),
    testing_support::RowName());

// The list's way: one open mailbox and one summary for every span.
TEST(SummaryFixtures, MailboxRowsFromOneOpenFile) {
    // One open mailbox, split once, then one summary reloaded for each span.
    FileHandle file =
        OpenFile(testing_support::FixturePath("mbox/bug-reports").string(), OpenKind::Raw);
    ASSERT_TRUE(file.IsOpen());
    MailboxSplitter splitter(nullptr);
    splitter.SplitMailbox(file);
    // The fixture holds three messages.
    ASSERT_EQ(splitter.Spans().size(), 3u);
    CMessageSummary summary;
    const char* const subjects[] = {"[Bug 101] A filter tags but does not untag",
                                    "Hello, did you get my report?",
                                    "[Bug 102] list-id filter broken"};
    for (size_t i = 0; i < 3; ++i) {
        summary.Load(file, splitter.Spans()[i], SummaryMode::Light);
        EXPECT_EQ(summary.SubjectText(), subjects[i]);
    }
    // After the loop the summary holds the third message, so its sender and date are checked.
    EXPECT_EQ(summary.FromText(), "tracker@example.org");
    EXPECT_EQ(summary.DateText(), "Wed, 7 May 2008 14:55:10 -0700");

    // Inline images after an attached message: named in Content-Type, so listed.
    FileHandle images = OpenFile(
        testing_support::FixturePath("mbox/inline-images-after-message").string(), OpenKind::Raw);
    ASSERT_TRUE(images.IsOpen());
    MailboxSplitter imageSplitter(nullptr);
    imageSplitter.SplitMailbox(images);
    ASSERT_EQ(imageSplitter.Spans().size(), 2u);
    // The second message is the one with the attached message followed by the inline images.
    const MessageSpan second = imageSplitter.Spans()[1];
    summary.Load(images, second, SummaryMode::Light);
    EXPECT_EQ(summary.SubjectText(), "attached message, then inline images");
    EXPECT_TRUE(summary.HasAttachments());
    summary.Load(images, second, SummaryMode::Full);
    EXPECT_EQ(summary.AttachmentNames(), "one.gif???#two.gif???#three.gif???#four.gif???#");
}

}  // namespace

namespace {

// A message with a text longer than the preview keeps, a large attachment, and a part after
// them: the reading is bounded, yet nothing after the large parts is missed.
std::string LargeMessage() {
    // A text 1000 bytes longer than the plain-text limit, broken into short lines by a newline
    // every 78 bytes from offset 76.
    std::string text(MessageOutline::kPlainLimit + 1000, 'x');
    for (size_t i = 76; i < text.size(); i += 78) {
        text[i] = '\n';
    }
    std::string base64;
    // 200000 identical base64 lines make the large attachment.
    for (int i = 0; i < 200000; ++i) {
        base64 += "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAxMjM0\n";
    }
    // The parts are the long text, the large named binary, and an attached message whose text part
    // is named last.txt and comes after both large parts.
    return "From: a@b\nSubject: big\nContent-Type: multipart/mixed; boundary=\"b\"\n\n--b\n"
           "Content-Type: text/plain\n\n" +
           text +
           "\n--b\nContent-Type: application/octet-stream; name=big.bin\n"
           "Content-Transfer-Encoding: base64\n\n" +
           base64 +
           "--b\nContent-Type: message/rfc822\n\nSubject: inner\nContent-Type: text/plain; "
           "name=last.txt\n\ninner text\n--b--\n";
}

}  // namespace

TEST(SummaryBounded, LargePartsAreSkippedOrCutAndSaidSo) {
    const std::string message = LargeMessage();
    MessageOutline outline;
    // Copies at most the bytes left from offset and returns the count, like a file read that ends
    // at the message's end.
    const auto read = [&message](uint64_t offset, char* buffer, size_t size) -> int64_t {
        const size_t n = std::min(size, message.size() - static_cast<size_t>(offset));
        std::copy_n(message.data() + offset, n, buffer);
        return static_cast<int64_t>(n);
    };
    // Keep::Structure keeps only headers and delimiters, so the outline stays below 1000 bytes
    // whatever the body sizes.
    ASSERT_TRUE(outline.Build(read, message.size(), MessageOutline::Keep::Structure));
    EXPECT_LT(outline.Length(), 1000u);  // headers and delimiters only

    CMessageSummary summary;
    summary.LoadBytes(message, SummaryMode::Light);
    EXPECT_EQ(summary.SubjectText(), "big");
    EXPECT_TRUE(summary.HasAttachments());
    summary.LoadBytes(message, SummaryMode::Full);
    // Full mode must not fail on the large parts.
    EXPECT_FALSE(summary.LoadFailed());
    // last.txt sits inside the attached message after the large attachment, so listing it shows
    // that reading went on past the skipped part.
    EXPECT_EQ(summary.AttachmentList(), (std::vector<std::string>{"big.bin", "last.txt"}));
    const std::string& plain = summary.PlainBody();
    // The plain body is cut below the text's length and carries a notice that it was cut.
    EXPECT_LT(plain.size(), MessageOutline::kPlainLimit + 1000);
    EXPECT_NE(plain.find("[A text of this message is longer than shown: "), std::string::npos);
    EXPECT_NE(plain.find("inner text"), std::string::npos);  // the forwarded part still read
}

// The list's streaming read must not depend on how the file hands out its bytes: lines of
// blanks that end header blocks, delimiters and skipped bodies cut anywhere.
TEST(SummaryBounded, OutlineIsTheSameWhateverTheReadSize) {
    // The header ends with a line of blanks and a tab; the full load at the end shows that this
    // line ends the header block.
    const std::string message = "From: a@b\r\nSubject: s\r\n  \t \r\nbody\r\n";
    // Each header block here ends with a line holding only blanks or a tab.
    const std::string multipart =
        "Content-Type: multipart/mixed; boundary=bb\n \n--bb\nContent-Type: text/plain\n\t\n"
        "one\n--bb\nContent-Type: application/pdf; name=a.pdf\n   \n%PDF\n--bb--\n";
    for (const std::string& bytes : {message, multipart}) {
        for (const auto keep : {MessageOutline::Keep::Structure, MessageOutline::Keep::Shown}) {
            std::string whole;
            // Chunk 1 runs first and sets the expected outline; the other chunk sizes must give
            // the same bytes.
            for (const size_t chunk : {size_t{1}, size_t{2}, size_t{7}, bytes.size()}) {
                const auto read = [&bytes, chunk](uint64_t offset, char* buffer,
                                                  size_t size) -> int64_t {
                    // Each read returns at most chunk bytes, so lines, delimiters and skipped
                    // bodies are cut at every position.
                    const size_t n = std::min({size, chunk, bytes.size() - offset});
                    std::copy_n(bytes.data() + offset, n, buffer);
                    return static_cast<int64_t>(n);
                };
                MessageOutline outline;
                ASSERT_TRUE(outline.Build(read, bytes.size(), keep));
                const std::string got(outline.Data(), outline.Length());
                if (chunk == 1) {
                    whole = got;
                }
                EXPECT_EQ(got, whole) << "reads of " << chunk;
            }
        }
    }
    CMessageSummary summary;
    summary.LoadBytes(multipart, SummaryMode::Light);
    // The named PDF is found in a multipart whose header blocks end with blank-only lines.
    EXPECT_TRUE(summary.HasAttachments());
    summary.LoadBytes(message, SummaryMode::Full);
    EXPECT_EQ(summary.PlainBody(), "body\r\n");
}
