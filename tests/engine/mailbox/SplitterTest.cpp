#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "engine/base/ProgressPercent.h"
#include "engine/mailbox/MailboxSplitter.h"
#include "engine/mime/MozillaStatus.h"
#include "tests/support/TestSupport.h"

using testing_support::CMemoryReader;
using testing_support::CProgressRecorder;
using testing_support::CTempDir;

namespace {

// The splitting rule written as plainly as possible, to compare the fast scan with.
bool IsEnvelope(std::string line, std::string next) {
    // std::regex's '.' stops at a CR: leave out the one that ends a CR LF line.
    for (std::string* text : {&line, &next}) {
        if (!text->empty() && text->back() == '\r') {
            text->pop_back();
        }
    }
    static const std::regex envelope(R"(From [^ \t\r\n]+.*[0-9]:[0-9][0-9].*)");
    static const std::regex year(R"((^|[^0-9:+-])[0-9]{4}($|[^0-9:]))");
    static const std::regex field(R"([!-9;-~]+[ \t]*:.*)");
    return line.size() <= 999 && std::regex_match(line, envelope) &&
           std::regex_search(line.substr(line.find_first_of(" \t\r", 5)), year) &&
           std::regex_match(next.substr(0, 300), field);
}

// "From -", then a date (a time and a year) or a header field on the next line.
bool IsDashSeparator(std::string line, std::string next) {
    for (std::string* text : {&line, &next}) {
        if (!text->empty() && text->back() == '\r') {
            text->pop_back();
        }
    }
    static const std::regex time(R"(.*[0-9]:[0-9][0-9].*)");
    static const std::regex year(R"((^|[^0-9:+-])[0-9]{4}($|[^0-9:]))");
    static const std::regex field(R"([!-9;-~]+[ \t]*:.*)");
    const std::string rest = line.substr(6);
    return line.size() <= 999 && ((std::regex_match(rest, time) && std::regex_search(rest, year)) ||
                                  std::regex_match(next.substr(0, 300), field));
}

std::vector<MessageSpan> ReferenceSpans(const std::string& data) {
    const bool bom = data.compare(0, 3, "\xEF\xBB\xBF") == 0;
    // Old Mac copies end their lines with CR alone.
    const std::string head = data.substr(0, 64 * 1024);
    const char nl =
        head.find('\n') == std::string::npos && head.find('\r') != std::string::npos ? '\r' : '\n';
    std::vector<uint64_t> starts;
    for (size_t i = 0; i + 6 <= data.size(); ++i) {
        const bool lineStart = i == 0 || data[i - 1] == nl || (i == 3 && bom);
        if (!lineStart || data.compare(i, 5, "From ") != 0) {
            continue;
        }
        const size_t eol = data.find(nl, i);
        if (eol == std::string::npos) {
            continue;
        }
        const size_t nextEnd = data.find(nl, eol + 1);
        const std::string line = data.substr(i, eol - i);
        const std::string next =
            data.substr(eol + 1, nextEnd == std::string::npos ? nextEnd : nextEnd - eol - 1);
        if (nl == '\r' && line.find('\n') != std::string::npos) {
            continue;
        }
        if (data[i + 5] == '-' ? IsDashSeparator(line, next) : IsEnvelope(line, next)) {
            starts.push_back(i);
        }
    }
    const size_t firstText = data.find_first_not_of(std::string(" \t\r\n\0", 5), bom ? 3 : 0);
    if (firstText != std::string::npos && (starts.empty() || firstText < starts[0])) {
        starts.insert(starts.begin(), 0);
    }
    std::vector<MessageSpan> spans;
    for (size_t k = 0; k < starts.size(); ++k) {
        const uint64_t end = k + 1 < starts.size() ? starts[k + 1] : data.size();
        spans.push_back({starts[k], end - starts[k]});
    }
    return spans;
}

std::vector<MessageSpan> Split(const std::string& data, size_t chunk = SIZE_MAX) {
    CMemoryReader reader(data, chunk);
    MailboxSplitter splitter(nullptr);
    splitter.SplitMailbox(reader, reader.Size());
    return splitter.Spans();
}

struct SplitCase {
    const char* name;
    std::string input;
    std::vector<MessageSpan> spans;
};

std::string Repeat(char c, size_t n) {
    return std::string(n, c);
}

const SplitCase kSplitCases[] = {
    {"SeparatorAtOffsetZero",
     "From - a 1:00 2023\nbody\nFrom - b 1:00 2023\nx",
     {{0, 24}, {24, 20}}},
    {"MessageBeforeFirstSeparatorIsTheFirstSpan", "junk\nFrom - a 1:00 2023\nb", {{0, 5}, {5, 20}}},
    {"BlanksBeforeFirstSeparatorBelongToNoSpan", " \r\n\t\nFrom - a 1:00 2023\nb", {{5, 20}}},
    {"SeparatorWithoutDateBeforeAHeaderLine",
     "From -\nSubject: a\n\nx\nFrom - b\nTo: c\n",
     {{0, 21}, {21, 15}}},
    {"SeparatorNeedsADateOrAHeaderLine",
     "From - 1:00 2023\nFrom - the desk of Ann\nwho wrote\n",
     {{0, 50}}},
    {"NoSeparatorIsOneMessage", "From a\nnothing here\n", {{0, 20}}},
    {"OnlyBlanksIsNoMessage", "\r\n \n", {}},
    {"EnvelopeLines",
     "From alice@example.org Thu Jan  5 10:00:00 2023\nSubject: a\n\nbody\n"
     "From bob@example.org Fri Jan  6 9:30 2023\r\nReturn-Path : <b>\r\n\r\nx\n",
     {{0, 65}, {65, 66}}},
    {"BodyLinesBeginningFromAreNoEnvelopes",
     "From - a\nFrom here we go at 10:00 in 2023\nand on\n"
     ">From x@y Thu Jan  5 10:00:00 2023\nSubject: q\n"
     "From x@y Thu Jan  5 10:00:00 +0000\nSubject: no year\n"
     "From x@y Thu Jan  5 2023\nSubject: no time\n"
     "From x@y Thu Jan  5 10:00:00 2023\n\nno header line\n"
     "From x@y Thu Jan  5 10:00:00 2023",
     {{0, 272}}},
    {"MidLineMarkerDoesNotSplit", "From - a\nsee From - here\n>From - quoted\n", {{0, 40}}},
    {"SpaceEscapedMarkerDoesNotSplit", "From - a\n From - b\n", {{0, 19}}},
    {"SeparatorAfterCrLf",
     "From - a 1:00 2023\r\nx\r\nFrom - b 1:00 2023\r\n",
     {{0, 23}, {23, 20}}},
    {"SeparatorLineAtVeryEnd", "From - a 1:00 2023\nFrom - 1:00 2023\n", {{0, 19}, {19, 17}}},
    {"CarriageReturnOnlyFileSplitsOnCarriageReturns",
     "From - a 1:00 2023\rx\rFrom - b 1:00 2023\r",
     {{0, 21}, {21, 19}}},
    {"BackToBackMarkersOnlyCountAtLineStart", "From -From -\n", {{0, 13}}},
    {"ByteOrderMarkBeforeFirstSeparator",
     "\xEF\xBB\xBF"
     "From - a 1:00 2023\nFrom - b 1:00 2023\n",
     {{3, 19}, {22, 19}}},
    {"ByteOrderMarkOnlyCountsAtFileStart",
     "x\xEF\xBB\xBF"
     "From - a\n",
     {{0, 13}}},
    {"CarriageReturnIsNoLineStart", "x\rFrom - a\n", {{0, 11}}},
    {"FromWithoutDashIsNoSeparator", "From x\nFrom  -\nfrom - y\n", {{0, 24}}},
    {"SeparatorAcrossReadSeam",
     Repeat('a', (1 << 20) - 4) + "\nFrom - b 1:00 2023\n" + Repeat('-', 10) +
         "\nFrom - c 1:00 2023\n",
     {{0, (1 << 20) - 3}, {(1 << 20) - 3, 30}, {(1 << 20) + 27, 19}}},
    {"NulBytesInBody",
     std::string("From - a 1:00 2023\n\0\0-\0\nFrom - b 1:00 2023\n", 43),
     {{0, 24}, {24, 19}}},
};

class SplitTableTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTableTest, SpansMatchForEveryReadSize) {
    const SplitCase& c = GetParam();
    ASSERT_EQ(ReferenceSpans(c.input), c.spans) << "the table row disagrees with the rule";
    for (const size_t chunk : {size_t{1}, size_t{2}, size_t{7}, size_t{4096}, SIZE_MAX}) {
        EXPECT_EQ(Split(c.input, chunk), c.spans) << "read size " << chunk;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SplitTableTest, testing::ValuesIn(kSplitCases),
                         testing_support::RowName());

TEST(SplitterProperty, RandomMailboxesMatchTheReference) {
    // Random bodies rich in '-', '\n' and partial markers, with separators planted at line
    // starts, mid-line and straddling the 1 MiB read seams.
    const std::string pieces[] = {"From -",
                                  "From ",
                                  "\n",
                                  "\r\n",
                                  "-",
                                  "--",
                                  "rom -",
                                  "F",
                                  "x",
                                  "\nFrom a@b Thu Jan  5 10:00:00 2023\nSubject: e\n",
                                  "\nFrom a@b Thu Jan  5 10:00:00 2023\n",
                                  ":",
                                  "12:30 ",
                                  "2023"};
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        std::string data;
        const size_t target = seed % 2 == 0 ? (2u << 20) + 4099 : 30000;
        while (data.size() < target) {
            const size_t seam = (data.size() >> 20 << 20) + (1u << 20);
            if (seam - data.size() < 12 && seam - data.size() > 6 && rng() % 2 == 0) {
                data.append(seam - data.size() - rng() % 6, 'y');  // park a marker on the seam
                data += "\nFrom - seam\n";
            }
            data += pieces[rng() % std::size(pieces)];
            data.append(rng() % 40, static_cast<char>('a' + rng() % 26));
        }
        for (const size_t chunk : {size_t{7}, size_t{4096}, SIZE_MAX}) {
            EXPECT_EQ(Split(data, chunk), ReferenceSpans(data))
                << "seed " << seed << " chunk " << chunk;
        }
    }
}

TEST(SplitterProgress, OneMessagePerSpanWithThePercentBeforeItsSeparator) {
    const std::string data = "abcdefghi\n" + std::string("From - 1:00 2023\n") +
                             std::string(22, 'x') + "\nFrom - 2:00 2023\n" + std::string(33, 'y');
    CProgressRecorder recorder;
    CMemoryReader reader(data);
    MailboxSplitter splitter(&recorder);
    EXPECT_TRUE(splitter.SplitMailbox(reader, reader.Size()));
    // The text before the first separator is a message at 0.
    EXPECT_EQ(recorder.percents, (std::vector<int>{0, 10, 50}));
    EXPECT_EQ(splitter.SpanCount(), 3);
}

TEST(SplitterProgress, FileWithoutSeparatorSendsOneZeroAndEmptyFileNothing) {
    CProgressRecorder recorder;
    CMemoryReader plain("\n  \r\n");  // blanks only: no message
    MailboxSplitter splitter(&recorder);
    EXPECT_TRUE(splitter.SplitMailbox(plain, plain.Size()));
    EXPECT_EQ(recorder.percents, (std::vector<int>{0}));
    EXPECT_EQ(splitter.GetFirstSpan(), nullptr);

    CProgressRecorder silent;
    CMemoryReader empty("");
    MailboxSplitter emptySplitter(&silent);
    EXPECT_FALSE(emptySplitter.SplitMailbox(empty, 0));
    EXPECT_TRUE(silent.percents.empty());
    EXPECT_EQ(emptySplitter.SpanCount(), 0);
}

TEST(SplitterStop, KeepsTheSpansAppendedBeforeTheStop) {
    std::string data;
    for (int i = 0; i < 10; ++i) {
        data += "From - " + std::to_string(i) + " 1:00 2023\nbody\n";
    }
    CProgressRecorder recorder;
    CMemoryReader reader(data);
    MailboxSplitter splitter(&recorder);
    recorder.onProgress = [&](int) {
        if (recorder.percents.size() == 3) {
            splitter.StopSplitting();  // as the dialog does while the third progress is shown
        }
    };
    EXPECT_TRUE(splitter.SplitMailbox(reader, reader.Size()));
    EXPECT_EQ(recorder.percents.size(), 3u);
    const std::vector<MessageSpan> all = ReferenceSpans(data);
    EXPECT_EQ(splitter.Spans(), std::vector<MessageSpan>(all.begin(), all.begin() + 2));
}

TEST(SplitterStop, TheSinksStopRequestEndsTheSplitLikeStopSplitting) {
    std::string data;
    for (int i = 0; i < 10; ++i) {
        data += "From - " + std::to_string(i) + " 1:00 2023\nbody\n";
    }
    CProgressRecorder recorder;
    recorder.onProgress = [&](int) { recorder.stop = recorder.percents.size() == 3; };
    CMemoryReader reader(data);
    MailboxSplitter splitter(&recorder);
    EXPECT_TRUE(splitter.SplitMailbox(reader, reader.Size()));
    EXPECT_EQ(recorder.percents.size(), 3u);
    const std::vector<MessageSpan> all = ReferenceSpans(data);
    EXPECT_EQ(splitter.Spans(), std::vector<MessageSpan>(all.begin(), all.begin() + 2));
}

struct FailCase {
    const char* name;
    uint64_t failFrom;
    uint64_t failTo;
    std::vector<ByteRange> damage;
    std::vector<bool> damaged;  // per span
};

// Four messages; the second starts at 1 MiB + 23, the fourth near 3 MiB + 63.
std::string FailMailbox() {
    return "From - a 1:00 2023\nxx\n" + std::string(1u << 20, 'z') + "\nFrom - b 1:00 2023\n" +
           std::string(1u << 20, 'y') + "\nFrom - c 1:00 2023\n" + std::string(1u << 20, 'w') +
           "\nFrom - d 1:00 2023\nend\n";
}

const FailCase kFailCases[] = {
    {"OneByteInTheFirstMessage",
     1u << 19,
     (1u << 19) + 1,
     {{1u << 19, 512}},
     {true, false, false, false}},
    {"SectorsAcrossASeparatorLoseOnlyThatSeparator",
     (1u << 20) + 5,
     (1u << 20) + 700,
     {{1u << 20, 1024}},
     {true, false, false}},
    {"LastSectorOfTheFileTakesTheLastSeparator",
     (3u << 20) + 40,
     (3u << 20) + 41,
     {{3u << 20, 86}},
     {false, false, true}},
};

class SplitterFailureTest : public testing::TestWithParam<FailCase> {};

TEST_P(SplitterFailureTest, UnreadableSectorsAreSkippedAndTheSplitGoesOn) {
    const FailCase& c = GetParam();
    std::string data = FailMailbox();
    for (const size_t chunk : {size_t{7}, size_t{4096}, SIZE_MAX}) {
        CMemoryReader reader(data, chunk);
        reader.FailRange(c.failFrom, c.failTo);
        MailboxSplitter splitter(nullptr);
        EXPECT_TRUE(splitter.SplitMailbox(reader, reader.Size()));
        EXPECT_EQ(splitter.Damage(), c.damage) << "read size " << chunk;
        // The spans are those of the mailbox with the unreadable bytes zeroed.
        std::string zeroed = data;
        for (const ByteRange& range : c.damage) {
            zeroed.replace(range.offset, range.length, range.length, '\0');
        }
        std::vector<MessageSpan> expected = ReferenceSpans(zeroed);
        ASSERT_EQ(expected.size(), c.damaged.size()) << "read size " << chunk;
        for (size_t i = 0; i < expected.size(); ++i) {
            expected[i].damaged = c.damaged[i];
        }
        EXPECT_EQ(splitter.Spans(), expected) << "read size " << chunk;
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, SplitterFailureTest, testing::ValuesIn(kFailCases),
                         testing_support::RowName());

TEST(SplitterFailure, DamageTextNamesTheRangesAndTheWholeMessages) {
    CMemoryReader reader(FailMailbox());
    reader.FailRange(600, 601);
    MailboxSplitter splitter(nullptr);
    splitter.SplitMailbox(reader, reader.Size());
    EXPECT_EQ(splitter.DamageText(),
              "512 bytes unreadable at offset 512-1023; 3 of 4 messages whole");
}

// The deleted flag the split records from the bytes it already read must be what a read of each
// message's head finds; a flag it could not decide is left to that read.
void ExpectRecordedDeletedMatchesHeads(const std::string& data, size_t chunk,
                                       const std::string& what) {
    CMemoryReader reader(data, chunk);
    MailboxSplitter splitter(nullptr);
    splitter.SplitMailbox(reader, reader.Size());
    for (size_t i = 0; i < splitter.Spans().size(); ++i) {
        const MailboxSplitter::Deleted recorded = splitter.RecordedDeleted(i);
        if (recorded == MailboxSplitter::Deleted::Unknown) {
            continue;
        }
        CMemoryReader head(data);
        EXPECT_EQ(recorded == MailboxSplitter::Deleted::Yes,
                  MozillaStatus::ReadFrom(head, splitter.Spans()[i]).Deleted())
            << what << " span " << i << " read size " << chunk;
    }
}

TEST(SplitterDeleted, RecordedFlagsMatchTheHeadsOnEveryFixtureAndCorpusFile) {
    size_t files = 0;
    for (const std::filesystem::path& root : {std::filesystem::path(MAILVANE_TEST_DATA_DIR),
                                              std::filesystem::path(MAILVANE_CORPUS_DIR)}) {
        if (!std::filesystem::exists(root)) {
            continue;
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (entry.is_regular_file()) {
                ExpectRecordedDeletedMatchesHeads(testing_support::ReadFile(entry.path().string()),
                                                  SIZE_MAX, entry.path().string());
                ++files;
            }
        }
    }
    EXPECT_GT(files, 10u);
}

TEST(SplitterDeleted, EdgesOfTheHeaderBlockAreDecidedOrLeftToTheHeadRead) {
    const std::string deleted = "From - Mon Jan  2 10:00:00 2023\r\nX-Mozilla-Status: 0009\r\n";
    const std::string rows[] = {
        deleted + "Subject: d\r\n\r\nbody\r\n" + deleted + "\r\nx\r\n",
        deleted + "Subject: no blank line before the next message\r\n" + deleted,
        "From - a\n\n\nX-Mozilla-Status: 0009\n\nFrom - b\nX-Mozilla-Status:0008\n",
        "From - a\n" + std::string(3000, '\0') + "X-Mozilla-Status: 0008\n\nx\n",
        "From - a\nSubject: long\n" + std::string(70000, 'h') + "\nX-Mozilla-Status: 8\n\n",
    };
    for (const std::string& row : rows) {
        for (const size_t chunk : {size_t{7}, SIZE_MAX}) {
            ExpectRecordedDeletedMatchesHeads(row, chunk, row.substr(0, 60));
        }
    }
    // A plain mailbox of Thunderbird's has every flag decided by the split.
    CMemoryReader reader(rows[0]);
    MailboxSplitter splitter(nullptr);
    splitter.SplitMailbox(reader, reader.Size());
    ASSERT_EQ(splitter.Spans().size(), 2u);
    EXPECT_EQ(splitter.RecordedDeleted(0), MailboxSplitter::Deleted::Yes);
    EXPECT_EQ(splitter.RecordedDeleted(1), MailboxSplitter::Deleted::Yes);
}

TEST(SplitterNoMessages, OnlyBlanksIsNamedNotSilent) {
    CMemoryReader reader("\n\n  \r\n");
    MailboxSplitter splitter(nullptr);
    splitter.SplitMailbox(reader, reader.Size());
    EXPECT_TRUE(splitter.NoMessagesFound());
    EXPECT_STREQ(MailboxSplitter::kNoMessagesFound, "no messages found");
}

TEST(SplitterFindMarker, FindsTheNextSeparatorAtOrAfterFrom) {
    const std::string data = "From - a 1:00 2023\nmid From - no\nFrom - b 1:00 2023\n";
    CMemoryReader reader(data);
    MailboxSplitter splitter(nullptr);
    uint64_t found = 99;
    ASSERT_TRUE(splitter.FindMarker(reader, reader.Size(), 0, found));
    EXPECT_EQ(found, 0u);
    ASSERT_TRUE(splitter.FindMarker(reader, reader.Size(), 1, found));
    EXPECT_EQ(found, 33u);
    ASSERT_TRUE(splitter.FindMarker(reader, reader.Size(), 33, found));
    EXPECT_EQ(found, 33u);
    EXPECT_FALSE(splitter.FindMarker(reader, reader.Size(), 34, found));
}

TEST(SplitterProgress, PercentIsCappedAndNeverOverflows) {
    EXPECT_EQ(ProgressPercent(0, 5), 0);
    EXPECT_EQ(ProgressPercent(200, 199), 99);
    EXPECT_EQ(ProgressPercent(10, 50), 100);
    EXPECT_EQ(ProgressPercent(UINT64_MAX, UINT64_MAX / 2), 49);
    EXPECT_EQ(ProgressPercent(UINT64_MAX, UINT64_MAX - 1), 99);
    EXPECT_EQ(ProgressPercent(3, 1), 33);
}

// Builds a sparse file of size bytes with a separator line at each offset.
std::string MakeSparseMailbox(const CTempDir& dir, uint64_t size, const std::vector<uint64_t>& at) {
    const std::string path = (dir.Path() / "big").string();
    { std::ofstream create(path, std::ios::binary | std::ios::trunc); }
    EXPECT_TRUE(testing_support::ResizeSparse(path, size));
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    for (const uint64_t offset : at) {
        const char line[] = "\nFrom - 1:00 2023\n";
        out.seekp(static_cast<std::streamoff>(offset - 1));
        out.write(line, sizeof line - 1);
    }
    EXPECT_TRUE(out.good());
    return path;
}

TEST(SplitterLargeFiles, ProgressRisesWithoutWrappingPastFortyThreeMegabytes) {
    CTempDir dir;
    const uint64_t size = 60'000'000;
    const std::string path = MakeSparseMailbox(dir, size, {1, 20'000'000, 42'949'673, 59'000'000});
    CProgressRecorder recorder;
    MailboxSplitter splitter(&recorder);
    FileHandle file = MailboxSplitter::OpenMailboxFile(path);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_TRUE(splitter.SplitMailbox(file));
    EXPECT_EQ(recorder.percents, (std::vector<int>{0, 33, 71, 98}));
}

// A file of any size that is all zero bytes but for separator lines at chosen offsets, so
// that offsets above 2^32 can be checked without writing gigabytes.
class CSparseReader final : public ByteReader {
public:
    CSparseReader(uint64_t size, std::vector<uint64_t> markers)
        : m_size(size), m_markers(std::move(markers)) {}
    int64_t ReadAt(uint64_t offset, std::span<std::byte> into) override {
        const uint64_t n = std::min<uint64_t>(into.size(), m_size - std::min(offset, m_size));
        std::memset(into.data(), 0, n);
        for (const uint64_t at : m_markers) {
            static const char kLine[] = "\nFrom - 1:00 2023\n";
            for (uint64_t i = 0; i < sizeof kLine - 1; ++i) {
                const uint64_t pos = at - 1 + i;
                if (pos >= offset && pos < offset + n) {
                    into[pos - offset] = static_cast<std::byte>(kLine[i]);
                }
            }
        }
        return static_cast<int64_t>(n);
    }

private:
    uint64_t m_size;
    std::vector<uint64_t> m_markers;
};

TEST(SplitterLargeFiles, SeparatorsAboveFourGibibytesKeepTheirOffsets) {
    const uint64_t size = (4ULL << 30) + (3ULL << 20) + 123;
    const uint64_t high = (4ULL << 30) + 17;
    CSparseReader reader(size, {1, (4ULL << 30) - 2, high, size - 20});
    MailboxSplitter splitter(nullptr);
    EXPECT_TRUE(splitter.SplitMailbox(reader, size));
    // The zeros between the separators are crash damage to the spans that hold them.
    EXPECT_EQ(splitter.Spans(), (std::vector<MessageSpan>{{1, (4ULL << 30) - 3, true},
                                                          {(4ULL << 30) - 2, 19},
                                                          {high, size - 20 - high, true},
                                                          {size - 20, 20}}));
}

}  // namespace
