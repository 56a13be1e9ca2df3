// The one reader for damaged disks: what a failed read costs (its own sectors, as zeros at their
// offsets) and how the ranges are named, for one file and for files laid end to end.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/DamagedDiskReader.h"
#include "engine/mime/CMessageSummary.h"
#include "tests/support/TestSupport.h"

namespace {

// Bytes with failing ranges; a read touching one fails whole, as a request to a disk does.
// fileStart: the files laid end to end, each starting at one of these offsets.
class CBadSectors final : public ByteReader {
public:
    CBadSectors(std::string bytes, std::vector<ByteRange> bad, std::vector<uint64_t> fileStarts)
        : m_bytes(std::move(bytes)), m_bad(std::move(bad)), m_starts(std::move(fileStarts)) {}
    int64_t ReadAt(uint64_t offset, std::span<std::byte> into) override {
        ++reads;
        if (offset >= m_bytes.size()) {
            return 0;
        }
        const size_t n = std::min(into.size(), static_cast<size_t>(m_bytes.size() - offset));
        for (const ByteRange& range : m_bad) {
            if (offset < range.offset + range.length && offset + n > range.offset) {
                errno = EIO;
                return -1;
            }
        }
        std::memcpy(into.data(), m_bytes.data() + offset, n);
        return static_cast<int64_t>(n);
    }
    uint64_t FileStartAt(uint64_t offset) const override {
        uint64_t start = 0;
        for (const uint64_t s : m_starts) {
            start = s <= offset ? s : start;
        }
        return start;
    }
    int reads = 0;

private:
    std::string m_bytes;
    std::vector<ByteRange> m_bad;
    std::vector<uint64_t> m_starts;
};

struct ReaderCase {
    const char* name;
    std::vector<ByteRange> bad;
    std::vector<uint64_t> fileStarts;
    uint64_t offset;
    uint64_t length;
    std::vector<ByteRange> damage;  // named, and zeros in the bytes read
};

const ReaderCase kCases[] = {
    {"NoDamage", {}, {}, 0, 4096, {}},
    {"OneByteFailsItsWholeSectorOnly", {{1000, 1}}, {}, 0, 4096, {{512, 512}}},
    {"TwoAdjacentSectorsMerge", {{1000, 1}, {1100, 1}}, {}, 0, 4096, {{512, 1024}}},
    {"ReadStartingInsideASector", {{1000, 1}}, {}, 700, 1000, {{700, 324}}},
    // A file that starts at 700 of the concatenation: its own sector 512-1023 is 1212-1723.
    {"SectorsOfTheFileNotOfTheConcatenation", {{1300, 1}}, {0, 700}, 0, 4096, {{1212, 512}}},
    {"ShortAtTheEndOfTheSource", {{4000, 1}}, {}, 3000, 5000, {{3584, 512}}},
};

class DamagedDiskReaderTest : public testing::TestWithParam<ReaderCase> {};

TEST_P(DamagedDiskReaderTest, LosesOnlyTheSectorsThatFail) {
    const ReaderCase& c = GetParam();
    std::string bytes(4096, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>('a' + i % 26);
    }
    CBadSectors source(bytes, c.bad, c.fileStarts);
    DamagedDiskReader reader(source);
    std::string got(static_cast<size_t>(c.length), 'X');
    const int64_t n =
        reader.ReadAt(c.offset, {reinterpret_cast<std::byte*>(got.data()), got.size()});
    const auto expectedCount = static_cast<int64_t>(std::min<uint64_t>(c.length, 4096 - c.offset));
    ASSERT_EQ(n, expectedCount);
    std::string expected = bytes.substr(static_cast<size_t>(c.offset), static_cast<size_t>(n));
    for (const ByteRange& range : c.damage) {
        expected.replace(static_cast<size_t>(range.offset - c.offset),
                         static_cast<size_t>(range.length), static_cast<size_t>(range.length),
                         '\0');
    }
    EXPECT_EQ(got.substr(0, static_cast<size_t>(n)), expected);
    EXPECT_EQ(reader.Damage(), c.damage);
}

INSTANTIATE_TEST_SUITE_P(Reads, DamagedDiskReaderTest, testing::ValuesIn(kCases),
                         testing_support::RowName{});

TEST(DamagedDiskReader, ARangeMetTwiceIsNamedOnce) {
    CBadSectors source(std::string(2048, 'x'), {{600, 1}}, {});
    DamagedDiskReader reader(source);
    std::string buffer(2048, '\0');
    std::span<std::byte> into(reinterpret_cast<std::byte*>(buffer.data()), buffer.size());
    (void)reader.ReadAt(0, into);
    (void)reader.ReadAt(0, into.first(1024));
    EXPECT_EQ(reader.Damage(), (std::vector<ByteRange>{{512, 512}}));
    EXPECT_EQ(reader.UnreadableIn(0, 600), 88u);
}

// A list row and a preview read through the reader: a bad sector in the body leaves the
// headers readable (never "Unknown"), and the preview shows the rest of the text.
TEST(DamagedDiskReader, ASummaryShowsWhatCanBeRead) {
    std::string message = "From - x\r\nFrom: a@example.com\r\nSubject: still here\r\n\r\n";
    while (message.size() < 2048) {
        message += "line of text\r\n";
    }
    message += "the end\r\n";
    CBadSectors source(message, {{1100, 1}}, {});
    DamagedDiskReader reader(source);
    CMessageSummary summary;
    const MessageSpan span{0, message.size()};
    summary.Load(reader, span, SummaryMode::Light);
    EXPECT_EQ(summary.SubjectText(), "still here");
    EXPECT_EQ(summary.FromText(), "a@example.com");
    summary.Load(reader, span, SummaryMode::Full);
    EXPECT_NE(summary.PlainBody().find("the end"), std::string::npos);
    EXPECT_EQ(reader.Damage(), (std::vector<ByteRange>{{1024, 512}}));
}

}  // namespace
