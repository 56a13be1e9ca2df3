#include <gtest/gtest.h>

#include <filesystem>

#include "engine/mailbox/MailboxSplitter.h"
#include "engine/mailbox/MboxExport.h"
#include "engine/mailbox/MessageFileWriter.h"
#include "engine/mailbox/OutputLayout.h"
#include "engine/mailbox/SaveWalk.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CMemoryReader;
using testing_support::CProgressRecorder;
using testing_support::CTempDir;
using testing_support::ReadFile;
using testing_support::RowName;

std::vector<MessageSpan> Split(const std::string& bytes) {
    CMemoryReader reader(bytes);
    MailboxSplitter splitter(nullptr);
    splitter.SplitMailbox(reader, bytes.size());
    return splitter.Spans();
}

std::string SpanBytes(const std::string& bytes, const MessageSpan& span) {
    return bytes.substr(static_cast<size_t>(span.offset), static_cast<size_t>(span.length));
}

// What a reader of mboxrd does: one ">" less on every line after the first that matches
// ">+From ".
std::string Unescape(const std::string& message) {
    std::string out;
    size_t at = 0;
    bool first = true;
    while (at < message.size()) {
        size_t end = message.find('\n', at);
        end = end == std::string::npos ? message.size() : end + 1;
        std::string_view line(message.data() + at, end - at);
        const size_t quotes = line.find_first_not_of('>');
        if (!first && quotes != std::string_view::npos && quotes > 0 &&
            line.substr(quotes).starts_with("From ")) {
            line.remove_prefix(1);
        }
        out.append(line);
        first = false;
        at = end;
    }
    return out;
}

struct RoundTripRow {
    std::string name;
    std::string mailbox;
};

const std::string kA = "From - Thu Jan  5 10:00:00 2023\r\nSubject: a\r\n\r\nbody a\r\n";
const std::string kB = "From - Thu Jan  5 10:00:01 2023\r\nSubject: b\r\n\r\nbody b\r\n";

const RoundTripRow kRoundTrips[] = {
    {"ThunderbirdSeparators", kA + kB},
    {"EnvelopeSeparators",
     "From alice@example.com Thu Jan  5 10:00:00 2023\nSubject: a\n\nx\n"
     "From bob@example.com Fri Jan  6 11:00:00 2023\nSubject: b\n\ny\n"},
    // A body line that reads like an envelope separator once its ">" goes, and one that is
    // "From " without a date: both must stay inside their message in any mail program.
    {"BodyLinesStartingFrom",
     kA +
         "From the desk of A.\r\n>From bob@example.com Thu Jan  5 10:00:00 2023\r\n"
         "Subject: quoted\r\n" +
         kB},
    {"QuoteRunsAndNearMisses",
     kA + ">>From x\r\n>>>From y\r\n>Fromage\r\nFrom\r\nFrom:\r\n>\r\n>>\r\nFro\r\n" + kB},
    // Text before the first separator is a message of its own: it gets a separator line, in
    // its own line ends, and its own first line is a body line like any other.
    {"LeadingTextWithoutSeparator", "From me to you\r\nSubject: lost\r\n\r\nlost\r\n" + kA},
    {"LeadingTextLf", "Subject: lost\n\nFrom here\n" + kA},
    {"LastMessageWithoutLineEnd", kA + "From - Thu Jan  5 10:00:01 2023\r\n\r\nFrom x"},
    {"EndsInsideAQuoteRun", kA + "x\r\n>>>"},
};

class MboxRoundTrip : public testing::TestWithParam<std::tuple<RoundTripRow, size_t>> {};

// The written mbox, split by the engine's own splitter, gives back each source message: its
// bytes after mboxrd unescaping, behind the separator line that was added when it had none.
TEST_P(MboxRoundTrip, SplitsIntoTheSourceMessages) {
    const auto& [row, chunk] = GetParam();
    CTempDir dir;
    const std::vector<MessageSpan> spans = Split(row.mailbox);
    ASSERT_FALSE(spans.empty());
    CMemoryReader source(row.mailbox, chunk == 0 ? SIZE_MAX : chunk);
    DiskMessageFileWriter writer;
    const std::string root = (dir.Path() / "root").string();
    const MailboxExportResult result =
        ExportMbox(spans, source, {"unused", "Mail/Local Folders/Inbox"}, root, nullptr, writer);
    ASSERT_TRUE(result.Saved()) << result.reason;
    const fs::path written = fs::path(root) / "Local Folders/Inbox";
    EXPECT_EQ(result.mailboxFolder, root + "/Local Folders/Inbox");  // the engine joins with '/'
    EXPECT_EQ(result.messagesWritten, spans.size());
    EXPECT_FALSE(fs::exists(written.string() + ".part"));

    const std::string mbox = ReadFile(written);
    const std::vector<MessageSpan> again = Split(mbox);
    ASSERT_EQ(again.size(), spans.size()) << mbox;
    for (size_t i = 0; i < spans.size(); ++i) {
        const std::string original = SpanBytes(row.mailbox, spans[i]);
        std::string copy = Unescape(SpanBytes(mbox, again[i]));
        ASSERT_TRUE(copy.starts_with("From ")) << copy;
        if (!original.starts_with(copy.substr(0, copy.find('\n') + 1))) {
            copy.erase(0, copy.find('\n') + 1);  // the added separator line
        }
        EXPECT_EQ(copy, original) << "message " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, MboxRoundTrip,
                         testing::Combine(testing::ValuesIn(kRoundTrips),
                                          testing::Values(size_t{1}, size_t{7}, size_t{0})),
                         [](const testing::TestParamInfo<std::tuple<RoundTripRow, size_t>>& row) {
                             const size_t chunk = std::get<1>(row.param);
                             return std::get<0>(row.param).name +
                                    (chunk == 0 ? "Whole" : "Chunk" + std::to_string(chunk));
                         });

TEST(MboxEscape, OnlyLinesOfQuotesThenFromGainOneQuote) {
    const std::string body = "From a\n>From b\nx From c\n>>Fromd\n\n>>>From e\n";
    std::string out;
    MboxLineEscaper escaper(false);
    escaper.Feed(body, out);
    escaper.Finish(out);
    EXPECT_EQ(out, ">From a\n>>From b\nx From c\n>>Fromd\n\n>>>>From e\n");
}

class MboxExportTest : public testing::Test {
protected:
    [[nodiscard]] std::string Root() const { return (m_dir.Path() / "root").string(); }
    MailboxExportResult Export(const std::string& bytes, const std::string& relative,
                               MessageFileWriter& writer, ProgressSink* progress = nullptr) {
        const std::vector<MessageSpan> spans = Split(bytes);
        CMemoryReader source(bytes);
        return ExportMbox(spans, source, {"unused", relative}, Root(), progress, writer);
    }
    CTempDir m_dir;
};

// A write that fails and a stop between messages both keep Inbox.part with whole messages up to
// there, never a file under the final name.
TEST_F(MboxExportTest, FailedOrStoppedWriteKeepsThePartFile) {
    testing_support::CFullDiskWriter full(kA.size() + 5);
    const MailboxExportResult failed = Export(kA + kB, "Mail/L/Inbox", full);
    EXPECT_EQ(failed.outcome, ExportOutcome::Incomplete);
    EXPECT_EQ(failed.partFiles, 1u);
    EXPECT_NE(failed.reason.find("the destination is full"), std::string::npos) << failed.reason;
    EXPECT_NE(failed.reason.find("Inbox.part"), std::string::npos) << failed.reason;
    EXPECT_FALSE(fs::exists(fs::path(Root()) / "L/Inbox"));
    // The first message whole, then what fitted of the second.
    EXPECT_EQ(ReadFile(fs::path(Root()) / "L/Inbox.part"), kA + kB.substr(0, 5));

    DiskMessageFileWriter disk;
    CProgressRecorder stopAfterOne;
    stopAfterOne.onProgress = [&stopAfterOne](int) { stopAfterOne.stop = true; };
    const MailboxExportResult stopped = Export(kA + kB, "Mail/M/Inbox", disk, &stopAfterOne);
    EXPECT_EQ(stopped.outcome, ExportOutcome::Stopped);
    EXPECT_EQ(stopped.messagesWritten, 1u);
    EXPECT_EQ(stopped.mailboxFolder, Root() + "/M/Inbox.part");
    EXPECT_NE(stopped.reason.find("1 of 2 messages saved"), std::string::npos) << stopped.reason;
    EXPECT_FALSE(fs::exists(fs::path(Root()) / "M/Inbox"));
    EXPECT_EQ(ReadFile(fs::path(Root()) / "M/Inbox.part"), kA);
}

// The files sit where Thunderbird keeps its own: Inbox beside Inbox.sbd/Work; a name taken in
// this save (or by a kept .part) gives the next free one.
TEST_F(MboxExportTest, FilesMirrorTheProfileAndNeverReplaceOne) {
    DiskMessageFileWriter disk;
    ASSERT_TRUE(Export(kA, "Mail/Local Folders/Inbox", disk).Saved());
    ASSERT_TRUE(Export(kB, "Mail/Local Folders/Inbox.sbd/Work", disk).Saved());
    const MailboxExportResult clash = Export(kB, "ImapMail/Local Folders/Inbox", disk);
    ASSERT_TRUE(clash.Saved()) << clash.reason;
    EXPECT_EQ(clash.note, "the output file name Inbox was taken; saved as Inbox (2)");
    const fs::path folders = fs::path(Root()) / "Local Folders";
    EXPECT_EQ(ReadFile(folders / "Inbox"), kA);
    EXPECT_EQ(ReadFile(folders / "Inbox.sbd/Work"), kB);
    EXPECT_EQ(ReadFile(folders / "Inbox (2)"), kB);

    fs::create_directories(m_dir.Path() / "elsewhere");
    if (!testing_support::MakeSymlink(m_dir.Path() / "elsewhere/x", folders / "Sent.part", false)) {
        GTEST_SKIP() << testing_support::kNoSymlinks;
    }
    ASSERT_TRUE(Export(kA, "Mail/Local Folders/Sent", disk).Saved());
    EXPECT_EQ(ReadFile(folders / "Sent (2)"), kA);
    EXPECT_FALSE(fs::exists(m_dir.Path() / "elsewhere/x")) << "a planted link was written through";
}

// Messages deleted in Thunderbird but not compacted away are saved like the others and counted.
TEST_F(MboxExportTest, DeletedMessagesAreSavedAndCounted) {
    const std::string deleted = "From - x\r\nX-Mozilla-Status: 0009\r\nSubject: d\r\n\r\nd\r\n";
    const std::string kept = "From - y\r\nX-Mozilla-Status: 0001\r\nSubject: k\r\n\r\nk\r\n";
    DiskMessageFileWriter disk;
    const MailboxExportResult result = Export(deleted + kept, "Mail/L/Inbox", disk);
    ASSERT_TRUE(result.Saved()) << result.reason;
    EXPECT_EQ(result.messagesWritten, 2u);
    EXPECT_EQ(result.deletedWritten, 1u);
    EXPECT_EQ(ReadFile(fs::path(Root()) / "L/Inbox"), deleted + kept);
}

// The save of a split takes each message's deleted flag and first line from the split: the
// mailbox is read about once, not once more per message for its head.
TEST_F(MboxExportTest, SplitMailboxIsReadOnceAndItsDeletedCounted) {
    class CCountingReader final : public ByteReader {
    public:
        explicit CCountingReader(const std::string& bytes) : m_inner(bytes) {}
        int64_t ReadAt(uint64_t offset, std::span<std::byte> into) override {
            const int64_t n = m_inner.ReadAt(offset, into);
            read += n > 0 ? static_cast<uint64_t>(n) : 0;
            return n;
        }
        uint64_t read = 0;

    private:
        CMemoryReader m_inner;
    };
    std::string bytes;
    for (int i = 0; i < 8; ++i) {
        bytes += "From - Thu Jan  5 10:00:0" + std::to_string(i) +
                 " 2023\r\nX-Mozilla-Status: " + (i % 3 == 0 ? "0009" : "0001") +
                 "\r\nSubject: " + std::to_string(i) + "\r\n\r\n" +
                 std::string(20000, 'a' + static_cast<char>(i)) + "\r\n";
    }
    MailboxSplitter splitter(nullptr);
    {
        CMemoryReader reader(bytes);
        ASSERT_TRUE(splitter.SplitMailbox(reader, bytes.size()));
    }
    std::string reason;
    OutputFolder root;
    ASSERT_TRUE(OpenOutputRoot(Root(), root, reason)) << reason;
    CCountingReader source(bytes);
    DiskMessageFileWriter disk;
    const MailboxExportResult result =
        ExportMbox(splitter, source, {"unused", "Mail/L/Inbox"}, root, nullptr, disk);
    ASSERT_TRUE(result.Saved()) << result.reason;
    EXPECT_EQ(result.messagesWritten, 8u);
    EXPECT_EQ(result.deletedWritten, 3u);
    EXPECT_EQ(ReadFile(fs::path(Root()) / "L/Inbox"), bytes);
    // The bytes once, and the few bytes per message that tell a changed mailbox.
    EXPECT_LE(source.read, bytes.size() + 8 * 6);
}

// A message none of whose sectors can be read is left out of the file; the others are saved and
// the ranges named.
TEST_F(MboxExportTest, AWhollyUnreadableMessageIsLeftOutAndNamed) {
    const std::string first = kA + std::string(1024 - kA.size() - 2, 'x') + "\r\n";
    const std::string bytes = first + kB;
    const std::vector<MessageSpan> spans = Split(bytes);
    ASSERT_EQ(spans.size(), 2u);
    CMemoryReader source(bytes);
    source.FailRange(1024, 1025);
    DiskMessageFileWriter disk;
    const MailboxExportResult result =
        ExportMbox(spans, source, {"unused", "Mail/L/Inbox"}, Root(), nullptr, disk);
    EXPECT_EQ(result.outcome, ExportOutcome::Damaged);
    EXPECT_EQ(result.messagesWritten, 1u);
    EXPECT_EQ(result.reason,
              std::to_string(kB.size()) + " bytes unreadable at offset 1024-" +
                  std::to_string(1024 + kB.size() - 1) +
                  "; 1 of 2 messages whole; unreadable bytes are zeros in Inbox; 1 of 2 messages "
                  "could not be read at all and are left out");
    EXPECT_EQ(ReadFile(fs::path(Root()) / "L/Inbox"), first);
}

TEST_F(MboxExportTest, MissingSourceCreatesNothing) {
    const MailboxExportResult result =
        ExportMbox({{0, 10}}, {(m_dir.Path() / "gone").string(), "Mail/L/Inbox"}, Root(), nullptr);
    EXPECT_EQ(result.outcome, ExportOutcome::SourceUnavailable);
    EXPECT_FALSE(result.reason.empty());
    EXPECT_FALSE(fs::exists(Root()));
}

// A folder of message files saved as mbox: each file becomes a message behind an added
// separator line, its own "From " lines escaped, in name order.
TEST_F(MboxExportTest, MessageFolderBecomesOneMboxFile) {
    const std::string nine = "Subject: nine\r\n\r\nFrom me\r\n";
    const std::string ten = "Subject: ten\r\n\r\n10\r\n";
    m_dir.Write("p/Mail/Local/Inbox/cur/10", ten);
    m_dir.Write("p/Mail/Local/Inbox/cur/9", nine);
    const SaveWalkResult result =
        SaveCheckedMailboxes({{(m_dir.Path() / "p/Mail/Local/Inbox").string(), "Mail/Local/Inbox"}},
                             Root(), {}, SaveFormat::Mbox);
    ASSERT_EQ(result.rows.size(), 1u);
    ASSERT_TRUE(result.rows[0].success) << result.rows[0].reason;
    const std::string mbox = ReadFile(fs::path(Root()) / "Local/Inbox");
    const std::vector<MessageSpan> spans = Split(mbox);
    ASSERT_EQ(spans.size(), 2u) << mbox;
    const std::string first = SpanBytes(mbox, spans[0]);
    EXPECT_TRUE(first.starts_with("From - ")) << first;
    EXPECT_EQ(first.substr(first.find('\n') + 1), "Subject: nine\r\n\r\n>From me\r\n");
    const std::string second = SpanBytes(mbox, spans[1]);
    EXPECT_EQ(second.substr(second.find('\n') + 1), ten);
}

}  // namespace
