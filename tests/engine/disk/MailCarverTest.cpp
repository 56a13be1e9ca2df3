#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "engine/disk/DiskRecovery.h"
#include "engine/disk/DiskWorkFolder.h"
#include "engine/disk/MailCarver.h"
#include "engine/disk/MessageKey.h"
#include "tests/support/TestSupport.h"

using testing_support::CMemoryReader;

namespace {

std::string Message(int n, const std::string& body = "Hello there.\n") {
    return "From - Mon Mar  2 10:00:0" + std::to_string(n) +
           " 2026\nX-Mozilla-Status: 0001\nMessage-ID: <m" + std::to_string(n) +
           "@example.org>\nFrom: Ann <ann@example.org>\nSubject: number " + std::to_string(n) +
           "\n\n" + body;
}

std::string Bare(int n, const std::string& start = "Return-Path: <ann@example.org>\n") {
    return start + "Message-ID: <b" + std::to_string(n) +
           "@example.org>\nFrom: Ann <ann@example.org>\nTo: Bob <bob@example.net>\n\nBare body " +
           std::to_string(n) + ".\n";
}

// An image: the pieces at the given offsets, zeros between them.
std::string Image(size_t size, const std::vector<std::pair<size_t, std::string>>& pieces) {
    std::string image(size, '\0');
    for (const auto& [offset, bytes] : pieces) {
        image.replace(offset, bytes.size(), bytes);
    }
    return image;
}

}  // namespace

void PrintTo(const CarvedSpan& span, std::ostream* out) {
    *out << "{" << span.offset << ", " << span.length << ", " << static_cast<int>(span.start)
         << "}";
}

namespace {

class CCollect final : public CarveSink {
public:
    void OnCarved(const CarvedSpan& span) override { spans.push_back(span); }
    std::vector<CarvedSpan> spans;
};

std::vector<CarvedSpan> Carve(const std::string& image, size_t chunk = SIZE_MAX,
                              size_t block = kCarveBlockSize, std::vector<ByteRange> ranges = {},
                              CarveReads reads = CarveReads::InTurn) {
    CMemoryReader reader(image, chunk);
    CCollect sink;
    if (ranges.empty()) {
        ranges.push_back({0, image.size()});
    }
    const CarveResult result = CarveMessages(reader, ranges, sink, block, reads);
    EXPECT_FALSE(result.stopped);
    return sink.spans;
}

struct CarveCase {
    const char* name;
    std::string image;
    std::vector<CarvedSpan> expected;
};

const std::string kMailbox = Message(1) + Message(2, "Body quoting\nFrom - not a separator\n") +
                             Message(3, "Forwarded:\nFrom: x@y\nTo: z@w\nSubject: s\n\ntext\n");
const std::string kEnvelope =
    "From ann@example.org Mon Mar  2 10:00:00 2026\nReceived: a\nFrom: a@b\nSubject: s\n\nb\n";
const std::string kTextLines = [] {
    std::string lines;
    for (int i = 0; i < 40; ++i) {
        lines += i % 3 == 0 ? "From the desk of nobody\n"
                            : "plain words, line " + std::to_string(i) + "\n";
    }
    return lines;
}();
const std::string kBinary = std::string("\x01\x02\x03\x04\x05\x06", 6);

std::vector<CarveCase> Cases() {
    return {
        {"MailboxAtASectorStartSplitsOnSeparatorsOnly",
         Image(8192, {{4096, kMailbox}}),
         {{4096, Message(1).size(), CarveStart::Separator},
          {4096 + Message(1).size(), Message(2, "Body quoting\nFrom - not a separator\n").size(),
           CarveStart::Separator},
          {4096 + kMailbox.size() -
               Message(3, "Forwarded:\nFrom: x@y\nTo: z@w\nSubject: s\n\ntext\n").size(),
           Message(3, "Forwarded:\nFrom: x@y\nTo: z@w\nSubject: s\n\ntext\n").size(),
           CarveStart::Separator}}},
        {"MessageInsideASectorAfterALineOfText",
         Image(4096, {{700, "some text line\n" + Message(4)}}),
         {{715, Message(4).size(), CarveStart::Separator}}},
        {"BareHeaderBlocksOfEachKind",
         Image(8192, {{512, Bare(1)},
                      {1536, Bare(2, "Received: from a by b\n")},
                      {2560, Bare(3, "Delivered-To: bob@example.net\n")},
                      {3584, "X-Mozilla-Status: 0001\n" + Bare(4, "")}}),
         {{512, Bare(1).size(), CarveStart::HeaderBlock},
          {1536, Bare(2, "Received: from a by b\n").size(), CarveStart::HeaderBlock},
          {2560, Bare(3, "Delivered-To: bob@example.net\n").size(), CarveStart::HeaderBlock},
          {3584, 23 + Bare(4, "").size(), CarveStart::MozillaStatus}}},
        {"TooFewFieldsOrNoBlankLineIsNoMessage",
         Image(4096, {{512, "From: a@b\nSubject: two\n\nbody\n"},
                      {1024, "Received: x\nFrom: a@b\nSubject: cut off"}}),
         {}},
        {"ABinaryRunEndsAMessage",
         Image(4096, {{1024, Message(5) + "tail" + kBinary + "more text"}}),
         {{1024, Message(5).size() + 4, CarveStart::Separator}}},
        {"AnEnvelopeSeparatorStartsAMessage",
         Image(4096, {{0, kEnvelope}}),
         {{0, kEnvelope.size(), CarveStart::Separator}}},
    };
}

class MailCarverTest : public testing::TestWithParam<CarveCase> {};

TEST_P(MailCarverTest, FindsEveryMessageWithItsExtent) {
    const CarveCase& row = GetParam();
    EXPECT_EQ(Carve(row.image), row.expected);
}

// Chunking must not matter: readers handing out 1, 7 or 4096 bytes a call, blocks smaller than
// a message and the look-ahead, read in turn or ahead, all give the same spans.
TEST_P(MailCarverTest, ReadSizesDoNotChangeTheResult) {
    const CarveCase& row = GetParam();
    for (const size_t chunk : {size_t{1}, size_t{7}, size_t{4096}}) {
        for (const size_t block : {size_t{512}, size_t{4096}}) {
            for (const CarveReads reads : {CarveReads::InTurn, CarveReads::Ahead}) {
                EXPECT_EQ(Carve(row.image, chunk, block, {}, reads), row.expected)
                    << "chunk " << chunk << ", block " << block << ", ahead "
                    << (reads == CarveReads::Ahead);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Images, MailCarverTest, testing::ValuesIn(Cases()),
                         testing_support::RowName());

// Line ends are looked for many bytes at a time: a start is found wherever its line end falls
// in such a run, after line ends whose next letter may open a message but does not (the last
// of them where the search begins anew).
TEST(MailCarverLineTest, AStartIsFoundAtEveryPlaceAfterManyLines) {
    for (size_t filler = 0; filler < 160; ++filler) {
        const std::string text = kTextLines + std::string(filler, 'y') + "\nplain\n";
        EXPECT_EQ(Carve(Image(4096, {{100, text + Message(6)}})),
                  (std::vector<CarvedSpan>{
                      {100 + text.size(), Message(6).size(), CarveStart::Separator}}))
            << "filler " << filler;
    }
}

TEST(MailCarverRangesTest, OnlyTheRangesAreReadAndAMessageEndsWithItsRange) {
    const std::string image = Image(16384, {{512, Message(1)}, {8192, Message(2) + Message(3)}});
    // The first message lies outside every range; the range ends inside the body of message 3.
    const uint64_t cut = 8192 + Message(2).size() + Message(3).size() - 5;
    const std::vector<CarvedSpan> spans = Carve(image, SIZE_MAX, 4096, {{4096, cut - 4096}});
    ASSERT_EQ(spans.size(), 2U);
    EXPECT_EQ(spans[0], (CarvedSpan{8192, Message(2).size(), CarveStart::Separator}));
    EXPECT_EQ(spans[1].offset + spans[1].length, cut);
}

TEST(MailCarverRangesTest, UnreadableSectorsAreZerosThatEndAMessageAndAreNamed) {
    const std::string image = Image(8192, {{1024, Message(1, std::string(3000, 'x') + "\n")}});
    for (const CarveReads reads : {CarveReads::InTurn, CarveReads::Ahead}) {
        CMemoryReader reader(image);
        reader.FailRange(2100, 2101);
        CCollect sink;
        const CarveResult result = CarveMessages(reader, {{0, image.size()}}, sink, 4096, reads);
        ASSERT_EQ(result.unreadable.size(), 1U);
        EXPECT_EQ(result.unreadable[0], (ByteRange{2048, 512}));
        ASSERT_EQ(sink.spans.size(), 1U);
        EXPECT_EQ(sink.spans[0], (CarvedSpan{1024, 1024, CarveStart::Separator}));
    }
}

TEST(MessageKeyTest, SeparatorAndTrailingBlankLinesDoNotMatterTheBodyDoes) {
    const std::string withSeparator = Message(7, "Same body.\n");
    const std::string bare = withSeparator.substr(withSeparator.find('\n') + 1) + "\n\n";
    const std::string other = Message(7, "Other body.\n");
    CMemoryReader reader(withSeparator + bare + other);
    const MessageKey a = ReadMessageKey(reader, {0, withSeparator.size(), false});
    const MessageKey b = ReadMessageKey(reader, {withSeparator.size(), bare.size(), false});
    const MessageKey c =
        ReadMessageKey(reader, {withSeparator.size() + bare.size(), other.size(), false});
    EXPECT_TRUE(a.valid);
    EXPECT_EQ(a.messageId, "<m7@example.org>");
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);

    // A body longer than the head read: its bytes past the head count, once each.
    std::string body(100000, 'x');
    const std::string longA = Message(8, body);
    body[90000] = 'y';
    const std::string longB = Message(8, body);
    CMemoryReader longs(longA + longA + "\n" + longB, 4096);
    const MessageKey first = ReadMessageKey(longs, {0, longA.size(), false});
    EXPECT_TRUE(first.valid);
    EXPECT_EQ(first, ReadMessageKey(longs, {longA.size(), longA.size() + 1, false}));
    EXPECT_NE(first, ReadMessageKey(longs, {2 * longA.size() + 1, longB.size(), false}));

    // Without a Message-ID, equal bodies under different headers are different messages.
    CMemoryReader plain("Subject: one\n\nThanks!\nSubject: two\n\nThanks!\n");
    const MessageKey one = ReadMessageKey(plain, {0, 22, false});
    const MessageKey two = ReadMessageKey(plain, {22, 22, false});
    EXPECT_EQ(one.bodyHash, two.bodyHash);
    EXPECT_NE(MessageIdentity(one), MessageIdentity(two));
}

// A source of one unnamed image holding a deleted mailbox found by name (its blocks free) and
// free space with one more message.
class CFakeSource final : public DiskSource {
public:
    CFakeSource(std::string image, std::vector<DiskFoundFile> files, std::string mailbox)
        : m_reader(std::move(image)), m_files(std::move(files)), m_mailbox(std::move(mailbox)) {
        m_fs.push_back({0, -1, "Volume", "fake", 0, m_reader.Size(), 512});
    }
    uint64_t Size() const override { return m_reader.Size(); }
    ByteReader& Bytes() override { return m_reader; }
    const std::vector<DiskPartition>& Partitions() const override { return m_partitions; }
    const std::vector<DiskFileSystem>& FileSystems() const override { return m_fs; }
    bool WalkFiles(const std::function<void(const DiskFoundFile&)>& onFile,
                   const std::function<bool()>&) override {
        for (const DiskFoundFile& file : m_files) {
            onFile(file);
        }
        return true;
    }
    std::vector<ByteRange> UnusedRanges(const std::function<bool()>&) override {
        return {{0, m_reader.Size()}};
    }
    std::unique_ptr<ByteReader> OpenFile(const DiskFoundFile& file) override {
        if (file.content == ContentState::Lost) {
            return nullptr;
        }
        return std::make_unique<CMemoryReader>(m_mailbox);
    }

private:
    CMemoryReader m_reader;
    std::vector<DiskFoundFile> m_files;
    std::string m_mailbox;
    std::vector<DiskPartition> m_partitions;
    std::vector<DiskFileSystem> m_fs;
};

class CQuietSink final : public DiskRecoverySink {
public:
    void OnProgress(int percent) override { percents.push_back(percent); }
    std::vector<int> percents;
};

TEST(DiskRecoveryTest, CopiesOfFoundMessagesAreDroppedAndTheRestGroupedByTheirFile) {
    const std::string mailbox = Message(1) + Message(2);
    // Blocks 2..5 hold the deleted mailbox plus, in its slack after a compaction, message 3;
    // message 4 lies in free space that no known file names.
    const std::string image = Image(16384, {{1024, mailbox + Message(3)}, {8192, Message(4)}});
    DiskFoundFile inbox;
    inbox.path = "/Mail/Local Folders/Inbox";
    inbox.size = mailbox.size();
    inbox.deleted = true;
    inbox.content = ContentState::Intact;
    inbox.extents = {{1024, 2048}};
    DiskFoundFile gone = inbox;
    gone.path = "/Mail/Local Folders/Sent";
    gone.content = ContentState::Lost;
    gone.extents.clear();
    CFakeSource source(image, {inbox, gone}, mailbox);
    CQuietSink sink;
    const DiskRecoveryResult result = RecoverFromDisk(source, {}, sink);
    ASSERT_EQ(result.profiles.size(), 1U);
    EXPECT_EQ(result.profiles[0].path, "/");
    EXPECT_EQ(result.profiles[0].files.size(), 2U);
    EXPECT_TRUE(result.profiles[0].deleted);
    ASSERT_EQ(result.mailboxes.size(), 2U);
    EXPECT_EQ(result.mailboxes[0].messages, 2U);
    EXPECT_EQ(result.mailboxes[1].messages, 0U);
    EXPECT_EQ(result.duplicatesDropped, 2U);
    ASSERT_EQ(result.carved.size(), 2U);
    EXPECT_EQ(result.carved[0].messageId, "<m3@example.org>");
    EXPECT_EQ(result.carved[0].likelySource, "Volume/Mail/Local Folders/Inbox");
    EXPECT_EQ(result.carved[1].offset, 8192U);
    EXPECT_EQ(result.carved[1].likelySource, "");
    EXPECT_EQ(result.carvedBytes, image.size());
    ASSERT_FALSE(sink.percents.empty());
    EXPECT_EQ(sink.percents.back(), 100);
}

// The findings laid out for the folder tree: deleted mailboxes marked with what is left of them,
// an index beside its mailbox under the mailbox's shown name, a file with nothing to read only
// counted, carved messages numbered in the order found under a folder per likely source (two
// sources of one name kept apart); every copy holds the source's bytes.
TEST(DiskWorkFolderTest, LaysOutMarkedMailboxesTheirIndexesAndCarvedGroups) {
    namespace fs = std::filesystem;
    testing_support::CTempDir dir;
    const std::string mailbox = Message(1) + Message(2);
    const std::string image = Image(16384, {{1024, Message(3)}, {4096, Bare(4)}, {8192, Bare(5)}});
    const fs::path imagePath = dir.Write("disk.img", image);
    fs::create_directories(dir.Path() / "work");

    DiskFoundFile live;
    live.path = "/Profiles/a/Mail/Local Folders/Drafts";
    live.size = mailbox.size();
    DiskFoundFile intact = live;
    intact.path = "/Profiles/a/Mail/Local Folders/Inbox";
    intact.deleted = true;
    intact.content = ContentState::Intact;
    DiskFoundFile index = intact;
    index.path = "/Profiles/a/Mail/Local Folders/Inbox.msf";
    index.kind = FoundKind::Index;
    DiskFoundFile overwritten = intact;
    overwritten.path = "/Profiles/a/Mail/Local Folders/Sent";
    overwritten.content = ContentState::Overwritten;
    DiskFoundFile lost = intact;
    lost.path = "/Profiles/a/Mail/Local Folders/Trash";
    lost.content = ContentState::Lost;
    DiskFoundFile prefs = live;
    prefs.path = "/Profiles/a/prefs.js";
    prefs.kind = FoundKind::Settings;
    DiskRecoveryResult found;
    found.files = {live, intact, index, overwritten, lost, prefs};
    found.carved = {{1024, Message(3).size(), CarveStart::Separator, "", "Volume/a/Inbox"},
                    {4096, Bare(4).size(), CarveStart::HeaderBlock, "", "Volume/b/Inbox"},
                    {8192, Bare(5).size(), CarveStart::HeaderBlock, "", ""}};
    CFakeSource source(image, found.files, mailbox);

    const std::string work = (dir.Path() / "work").string();
    const DiskWorkFolderResult laid =
        WriteDiskWorkFolder(source, found, {imagePath.string(), work}, nullptr);
    if (laid.error.find("cannot be told apart") != std::string::npos) {
        GTEST_SKIP() << "volume identities cannot be read here: " << laid.error;
    }
    ASSERT_EQ(laid.error, "");
    EXPECT_EQ(laid.root, work);
    EXPECT_EQ(laid.mailboxes, 3U);
    EXPECT_EQ(laid.deletedMailboxes, 2U);
    EXPECT_EQ(laid.unreadableMailboxes, 1U);
    EXPECT_EQ(laid.carvedMessages, 3U);
    EXPECT_EQ(laid.failed, 0U);

    const fs::path folder = fs::path(work) / "disk.img/Volume/Profiles/a/Mail/Local Folders";
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"Drafts", "Inbox (deleted, likely whole)",
                                            "Inbox (deleted, likely whole).msf",
                                            "Sent (deleted, may be partly overwritten)"}));
    EXPECT_EQ(testing_support::ReadFile(folder / "Drafts"), mailbox);
    EXPECT_FALSE(fs::exists(fs::path(work) / "disk.img/Volume/Profiles/a/prefs.js"));
    const fs::path carved = fs::path(work) / "disk.img/Carved";
    EXPECT_EQ(testing_support::ReadFile(carved / "Inbox/cur/000001.eml"), Message(3));
    EXPECT_EQ(testing_support::ReadFile(carved / "Inbox (2)/cur/000001.eml"), Bare(4));
    EXPECT_EQ(testing_support::ReadFile(carved / "Not in a known file/cur/000001.eml"), Bare(5));
    EXPECT_EQ(testing_support::ReadFile(imagePath), image) << "the source is only read";
}

}  // namespace
