// The split of mailboxes a crash left damaged: zero blocks that wipe separators and header lines,
// zero bytes in bodies and at the end, unreadable sectors.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/mailbox/HeaderResync.h"
#include "engine/mailbox/MailboxSplitter.h"
#include "tests/support/TestSupport.h"

using testing_support::CMemoryReader;

namespace {

std::vector<MessageSpan> Split(const std::string& data, size_t chunk = SIZE_MAX) {
    CMemoryReader reader(data, chunk);
    MailboxSplitter splitter(nullptr);
    splitter.SplitMailbox(reader, reader.Size());
    return splitter.Spans();
}

std::string Zeros(size_t n) {
    return std::string(n, '\0');
}

// A whole stored message: separator, Thunderbird's fields, a header block and a body.
std::string Message(const std::string& name, size_t bodyLines = 3, const char* nl = "\n") {
    std::string text = std::string("From - Mon Jan  2 10:00:00 2023") + nl +
                       "X-Mozilla-Status: 0001" + nl + "X-Mozilla-Status2: 00000000" + nl +
                       "Received: from mx.example.org" + nl + "\tby host; Mon, 2 Jan 2023" + nl +
                       "From: " + name + "@example.org" + nl + "Subject: " + name + nl + nl;
    for (size_t i = 0; i < bodyLines; ++i) {
        text += "body line " + std::to_string(i) + " of " + name + nl;
    }
    return text;
}

// The pieces of a damaged mailbox, and where the expected spans start: each piece may begin a
// span (its offset), and the spans run from one start to the next.
struct Piece {
    std::string bytes;
    bool startsSpan = false;
    bool damaged = false;  // the span it starts is damaged
};

struct DamageCase {
    const char* name;
    std::vector<Piece> pieces;
};

std::string Join(const std::vector<Piece>& pieces) {
    std::string data;
    for (const Piece& piece : pieces) {
        data += piece.bytes;
    }
    return data;
}

std::vector<MessageSpan> Expected(const std::vector<Piece>& pieces) {
    std::vector<MessageSpan> spans;
    uint64_t at = 0;
    for (const Piece& piece : pieces) {
        if (piece.startsSpan) {
            if (!spans.empty()) {
                spans.back().length = at - spans.back().offset;
            }
            spans.push_back({at, 0, piece.damaged});
        }
        at += piece.bytes.size();
    }
    if (!spans.empty()) {
        spans.back().length = at - spans.back().offset;
    }
    return spans;
}

// The tail of a header line whose start a zero block wiped, then the rest of the header block.
const std::string kRestOfHeader =
    "Received: from relay.example.net\n\tby mx; Mon, 2 Jan 2023\nFrom: b@example.org\n"
    "Subject: after the damage\n\nthe body of b\n";

const DamageCase kDamageCases[] = {
    {"MessageBeforeTheFirstSeparator",
     {{"X-Mozilla-Status: 0001\nFrom: a@example.org\n\nno separator line\n", true},
      {Message("b"), true}}},
    {"NoSeparatorAtAll", {{"Received: from x\nFrom: a@example.org\n\nbody\n", true}}},
    {"ZeroBlockWipesASeparatorAndTheFirstHeaderLine",
     {{Message("a"), true, true},
      {Zeros(4096) + "tus2: 00000000\n"},
      {kRestOfHeader, true, true},
      {Message("c"), true}}},
    {"ZeroBlockEndingAtALineStartResumesRightAfterIt",
     {{Message("a"), true, true},
      {Zeros(512)},
      {"X-Mozilla-Status: 0009\n" + kRestOfHeader, true, true},
      {Message("c"), true}}},
    {"ZeroBlockInsideABodyKeepsTheMessage",
     {{Message("a") + Zeros(4096) + "ine 7 of a\nline 8\n", true, true}, {Message("c"), true}}},
    {"ZeroBlockInsideAHeaderBlockResumesAtTheNextFirstField",
     {{"From - Mon Jan  2 10:00:00 2023\nX-Mozilla-Status: 0001\n" + Zeros(1024), true, true},
      {kRestOfHeader, true, true},
      {Message("c"), true}}},
    {"BodyLinesAfterZerosAreNoHeaderBlock",
     {{Message("a") + Zeros(2048) + "ext goes on\nas a reply:\nFrom: x@example.org\nDate: today\n",
       true, true}}},
    {"BlankLineAfterZerosEndsTheLookAhead",
     {{Message("a") + Zeros(2048) + "tail\n\nFrom: x@example.org\nDate: today\n\n", true, true}}},
    {"AFieldAloneIsNoHeaderBlock",
     {{Message("a") + Zeros(2048) + "tail\nFrom: x@example.org\n\nbody\n", true, true}}},
    {"SeparatorAfterZerosStartsTheNextMessage",
     {{Message("a") + Zeros(4096) + "tail\n", true, true}, {Message("c"), true}}},
    {"ZerosAtTheEndMakeNoMessage", {{Message("a") + Zeros(3000), true, true}}},
    {"ZerosAndBlanksAtTheEndMakeNoMessage",
     {{Message("a") + Zeros(4096) + "\n\n" + Zeros(600), true, true}}},
    {"LeadingZerosBelongToNoMessage", {{Zeros(1024) + "\n"}, {Message("a"), true}}},
    {"ZerosBeforeTheFirstHeaderLinesStartTheFirstMessage",
     {{Zeros(4096) + "ived: from x\nFrom: a@example.org\n\nbody\n", true, true},
      {Message("c"), true}}},
    {"ShortZeroRunBeforeAHeaderBlockResumes",
     {{Message("a") + Zeros(300) + "\n", true, true},
      {"Received: x\nFrom: y\n\nz\n", true, true},
      {Message("c"), true}}},
    {"ShortZeroRunInABodyIsNoDamage",
     {{Message("a") + Zeros(300) + "\nmore text\n", true}, {Message("c"), true}}},
    {"CrLfHeaderAfterZeros",
     {{Message("a", 3, "\r\n"), true, true},
      {Zeros(1536) + "us: 0001\r\n"},
      {"Return-Path: <b@example.org>\r\nDelivered-To: c@example.org\r\n\r\nb\r\n", true, true},
      {Message("c", 3, "\r\n"), true}}},
    {"SecondZeroBlockInTheResumedHeaderKeepsIt",
     {{Message("a"), true, true},
      {Zeros(4096) + "0000\n"},
      {"Received: from x" + Zeros(700) + " by y\nFrom: b@example.org\n\nbody\n", true, true}}},
    {"EachOfTwoWipedSeparatorsResumes",
     {{Message("a"), true, true},
      {Zeros(4096)},
      {"Date: Mon, 2 Jan 2023 10:00:00 +0000\nFrom: b@x\n\nbody b\n", true, true},
      {Zeros(8192) + "-ID: <1@x>\n"},
      {"Message-ID: <2@x>\nFrom: c@x\n\nbody c\n", true, true}}},
};

class CrashDamageTest : public testing::TestWithParam<DamageCase> {};

TEST_P(CrashDamageTest, SpansForEveryReadSize) {
    const DamageCase& c = GetParam();
    const std::string data = Join(c.pieces);
    for (const size_t chunk : {size_t{1}, size_t{7}, size_t{4096}, SIZE_MAX}) {
        EXPECT_EQ(Split(data, chunk), Expected(c.pieces)) << "read size " << chunk;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CrashDamageTest, testing::ValuesIn(kDamageCases),
                         testing_support::RowName());

// Damage other than whole zero blocks: a message is found again at Thunderbird's or a server's
// first header lines, both neighbours are marked damaged and the reason names what was found.
struct ResyncCase {
    const char* name;
    std::vector<Piece> pieces;
    const char* reason;  // how the one reason starts; null when no message is found again
};

// The lines of a stored message after its separator line.
std::string AfterSeparator(const std::string& message) {
    return message.substr(message.find('\n') + 1);
}

// Random bytes, never zero: garbage a failing disk or a bad copy left.
std::string Garbage(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string bytes(n, ' ');
    for (char& c : bytes) {
        c = static_cast<char>(1 + rng() % 255);
    }
    return bytes;
}

const std::string kDate = " Mon Jan  2 10:00:00 2023\n";

// Message b without its separator line and its first three header lines.
const std::string kFromReceived =
    "Received: from mx.example.org\n\tby host; Mon, 2 Jan 2023\n"
    "From: b@example.org\nSubject: b\n\nbody of b\n";

// Where garbage ends inside a header line: the rest of that line and a folded line after it
// stay with the damage; the message resumes at its next first field.
const std::string kGarbledTail = "ceived: from mx.example.org\n\tby host; Mon, 2 Jan 2023\n";

const ResyncCase kResyncCases[] = {
    {"ChangedByteInTheSeparator",
     {{Message("a"), true, true},
      {"Frym -" + kDate + AfterSeparator(Message("b")), true, true},
      {Message("c"), true}},
     "separator damaged at offset "},
    {"SeparatorWithoutItsBlank",
     {{Message("a"), true, true},
      {"From-" + kDate + AfterSeparator(Message("b")), true, true},
      {Message("c"), true}},
     "separator damaged at offset "},
    {"UpperCaseSeparator",
     {{Message("a"), true, true},
      {"FROM -" + kDate + AfterSeparator(Message("b")), true, true},
      {Message("c"), true}},
     "separator damaged at offset "},
    {"HighBitFlippedInTheSeparator",
     {{Message("a"), true, true},
      {"\xC6rom -" + kDate + AfterSeparator(Message("b")), true, true},
      {Message("c"), true}},
     "separator damaged at offset "},
    {"EscapedSeparator",
     {{Message("a"), true, true},
      {">From -" + kDate + AfterSeparator(Message("b")), true, true},
      {Message("c"), true}},
     "separator damaged at offset "},
    {"OneKibibyteOfGarbageOverTheSeparatorAndHeaderLines",
     {{Message("a"), true, true},
      {Garbage(1024, 1) + kGarbledTail},
      {"From: b@example.org\nSubject: b\n\nbody of b\n", true, true}},
     "unreadable or garbage bytes at offset "},
    {"SixtyFourKibibytesOfGarbage",
     {{Message("a"), true, true},
      {Garbage(65536, 2) + kGarbledTail},
      {"From: b@example.org\nSubject: b\n\nbody of b\n", true, true}},
     "unreadable or garbage bytes at offset "},
    {"ZeroRunOfAHundredBytes",
     {{Message("a"), true, true}, {Zeros(100) + "tus2: 00000000\n"}, {kFromReceived, true, true}},
     "unreadable or garbage bytes at offset "},
    {"ZeroRunOfFiveHundredElevenBytesEndingAtAField",
     {{Message("a"), true, true},
      {Zeros(511)},
      {"X-Mozilla-Status2: 00000000\n" + kFromReceived, true, true}},
     "unreadable or garbage bytes at offset "},
    {"SeparatorGluedToACutLine",
     {{Message("a").substr(0, Message("a").size() - 6), true, true},
      {Message("b"), true, true},
      {Message("c"), true}},
     "message cut at offset "},
    {"SeparatorGluedToAShortZeroRun",
     {{Message("a") + Zeros(20), true, true}, {Message("b"), true, true}},
     "unreadable or garbage bytes at offset "},
    {"ZeroBlockFromOneHeaderBlockIntoTheNext",
     {{"From -" + kDate + "X-Mozilla-Status: 0001\nX-Mozilla-Sta" + Zeros(700) + "net\n", true,
       true},
      {kFromReceived, true, true},
      {Message("c"), true}},
     "unreadable or garbage bytes at offset "},
    {"InlineForwardStaysInItsMessage",
     {{Message("a") + "-------- Forwarded Message --------\nFrom: x@example.org\n"
                      "Date: Mon, 2 Jan 2023\nReceived: by y\n\nforwarded text\n",
       true},
      {Message("c"), true}},
     nullptr},
    {"QuotedSeparatorBeforeServerFieldsIsText",
     {{Message("a") + "\n>From -" + kDate + "Return-Path: <x@example.org>\nReceived: by y\n\nz\n",
       true},
      {Message("c"), true}},
     nullptr},
    {"QuotingASeparatorMidLineIsText",
     {{Message("a") + "see From -" + kDate + "Received: by y\nFrom: z\n\nz\n", true},
      {Message("c"), true}},
     nullptr},
};

class ResyncTest : public testing::TestWithParam<ResyncCase> {};

TEST_P(ResyncTest, FindsTheNextMessageAndNamesTheDamage) {
    const ResyncCase& c = GetParam();
    const std::string data = Join(c.pieces);
    const std::vector<MessageSpan> expected = Expected(c.pieces);
    for (const size_t chunk : {size_t{1}, size_t{7}, size_t{4096}, SIZE_MAX}) {
        CMemoryReader reader(data, chunk);
        MailboxSplitter splitter(nullptr);
        splitter.SplitMailbox(reader, reader.Size());
        EXPECT_EQ(splitter.Spans(), expected) << "read size " << chunk;
        if (c.reason == nullptr) {
            EXPECT_TRUE(splitter.Resyncs().empty()) << "read size " << chunk;
            continue;
        }
        ASSERT_EQ(splitter.Resyncs().size(), 1u) << "read size " << chunk;
        const MailboxSplitter::Resync& resync = splitter.Resyncs()[0];
        EXPECT_EQ(resync.offset, expected[1].offset);
        EXPECT_TRUE(resync.reason.starts_with(c.reason)) << resync.reason;
    }
}

INSTANTIATE_TEST_SUITE_P(Damage, ResyncTest, testing::ValuesIn(kResyncCases),
                         testing_support::RowName());

TEST(Resync, ReasonsNameTheOffsetsFound) {
    const std::string a = Message("a");
    const std::string data = a + Zeros(100) + "tus2: 0\n" + kFromReceived +
                             Message("c").substr(0, 40) + Message("d") + "Frym -" + kDate +
                             AfterSeparator(Message("e"));
    CMemoryReader reader(data);
    MailboxSplitter splitter(nullptr);
    splitter.SplitMailbox(reader, reader.Size());
    const uint64_t d = a.size() + 108 + kFromReceived.size() + 40;
    const uint64_t e = d + Message("d").size();
    ASSERT_EQ(splitter.Resyncs().size(), 3u);
    EXPECT_EQ(splitter.Resyncs()[0].reason, "unreadable or garbage bytes at offset " +
                                                std::to_string(a.size()) + "-" +
                                                std::to_string(a.size() + 99));
    EXPECT_EQ(splitter.Resyncs()[1].reason, "message cut at offset " + std::to_string(d));
    EXPECT_EQ(splitter.Resyncs()[2].reason, "separator damaged at offset " + std::to_string(e));
}

TEST(CrashDamage, ZeroRunsAcrossReadSeamsAreMeasuredWhole) {
    // One block of zeros straddles the 1 MiB read seam, another starts right at it: both are
    // found once and measured whole, and the message after the first resumes.
    const size_t seam = size_t{1} << 20;
    std::string data = Message("a");
    data += std::string(seam - 3000 - data.size(), 'x') + "\n";
    const size_t firstRun = data.size();
    data += Zeros(6000) + "ved: by x\n";
    const size_t resume = data.size();
    data += kRestOfHeader;
    data += std::string(2 * seam - data.size() - 1, 'y') + "\n";
    const size_t secondRun = data.size();
    data += Zeros(512) + "tail\n" + Message("c");
    CMemoryReader reader(data);
    MailboxSplitter splitter(nullptr);
    splitter.SplitMailbox(reader, reader.Size());
    EXPECT_EQ(splitter.ZeroRuns(), (std::vector<ByteRange>{{firstRun, 6000}, {secondRun, 512}}));
    ASSERT_EQ(splitter.SpanCount(), 3);
    EXPECT_EQ(splitter.Spans()[1].offset, resume);
    EXPECT_TRUE(splitter.Spans()[1].damaged);
}

TEST(CrashDamage, UnreadableSectorsResyncLikeZeros) {
    // The sector holding the second message's separator line and its first header lines, up
    // to the middle of X-Mozilla-Status2, cannot be read.
    std::string data = Message("a", 200);
    data += std::string((512 + 439 - data.size() % 512) % 512, 'p') + "\n";
    const size_t wiped = data.size() - 440;
    data += Message("b") + Message("c");
    const size_t resume = data.find("Received: from", wiped + 512);
    ASSERT_EQ(data.substr(wiped + 512, resume - wiped - 512), ": 00000000\n");
    CMemoryReader reader(data);
    reader.FailRange(wiped, wiped + 512);
    MailboxSplitter splitter(nullptr);
    splitter.SplitMailbox(reader, reader.Size());
    EXPECT_EQ(splitter.Damage(), (std::vector<ByteRange>{{wiped, 512}}));
    ASSERT_EQ(splitter.SpanCount(), 3);
    EXPECT_EQ(splitter.Spans()[1].offset, resume);
    EXPECT_TRUE(splitter.Spans()[0].damaged);
    EXPECT_TRUE(splitter.Spans()[1].damaged);
    EXPECT_FALSE(splitter.Spans()[2].damaged);
}

TEST(HeaderResync, FirstFieldNamesIgnoreCase) {
    EXPECT_TRUE(HeaderResync::IsFirstFieldName("X-MOZILLA-STATUS"));
    EXPECT_TRUE(HeaderResync::IsFirstFieldName("return-path"));
    EXPECT_FALSE(HeaderResync::IsFirstFieldName("Subject"));
    EXPECT_FALSE(HeaderResync::IsFirstFieldName("X-Mozilla-Statu"));
}

// A random mailbox: messages with Thunderbird's fields, some with CR LF, bodies of random size.
struct RandomMailbox {
    std::string data;
    std::vector<size_t> starts;  // each message's separator
};

RandomMailbox MakeRandomMailbox(std::mt19937& rng, size_t size) {
    RandomMailbox box;
    while (box.data.size() < size) {
        box.starts.push_back(box.data.size());
        const char* nl = rng() % 4 == 0 ? "\r\n" : "\n";
        box.data += Message("m" + std::to_string(box.starts.size()), rng() % 400, nl);
        if (rng() % 3 == 0) {
            box.data.append(rng() % 3000, static_cast<char>('a' + rng() % 26));
            box.data += nl;
        }
    }
    return box;
}

TEST(CrashDamageProperty, SpansTileTheFileAndWholeMessagesKeepTheirOffsets) {
    for (unsigned seed = 1; seed <= 8; ++seed) {
        std::mt19937 rng(seed);
        RandomMailbox box = MakeRandomMailbox(rng, seed % 2 == 0 ? (2u << 20) + 777 : 200000);
        std::string& data = box.data;
        // Separators lost without zeros: a garbled first byte, a flipped bit, random garbage
        // over the separator and the header lines after it (which may reach further).
        std::vector<bool> lost(box.starts.size());
        std::vector<ByteRange> garbage;
        for (size_t k = 1; k < box.starts.size(); k += 1 + rng() % 5) {
            lost[k] = true;
            switch (rng() % 3) {
                case 0:
                    data[box.starts[k]] = 'X';
                    break;
                case 1:
                    data[box.starts[k] + rng() % 6] ^= static_cast<char>(1 << (rng() % 8));
                    break;
                default: {
                    const uint64_t length =
                        std::min<uint64_t>(1 + rng() % 4096, data.size() - box.starts[k]);
                    for (uint64_t i = 0; i < length; ++i) {
                        data[box.starts[k] + i] = static_cast<char>(1 + rng() % 255);
                    }
                    garbage.push_back({box.starts[k], length});
                }
            }
        }
        // Zero blocks, mostly at sector multiples as a crash leaves them, some anywhere.
        std::vector<ByteRange> blocks;
        for (int i = 0; i < 12; ++i) {
            uint64_t at = rng() % data.size();
            at = rng() % 4 != 0 ? at / 512 * 512 : at;
            const uint64_t length = std::min<uint64_t>(512 * (1 + rng() % 10), data.size() - at);
            data.replace(at, length, length, '\0');
            blocks.push_back({at, length});
        }
        const std::vector<MessageSpan> spans = Split(data);
        ASSERT_FALSE(spans.empty()) << "seed " << seed;
        EXPECT_EQ(Split(data, 4096), spans) << "seed " << seed;
        // Before the first span only blanks and zeros; then each span ends where the next
        // begins, and the last at the end: the saved messages laid end to end are the file.
        EXPECT_GE(data.find_first_not_of(std::string(" \t\r\n\0", 5)), spans[0].offset)
            << "seed " << seed;
        for (size_t i = 0; i + 1 < spans.size(); ++i) {
            ASSERT_EQ(spans[i].offset + spans[i].length, spans[i + 1].offset) << "seed " << seed;
        }
        EXPECT_EQ(spans.back().offset + spans.back().length, data.size()) << "seed " << seed;
        // Every message untouched by the damage is found where it starts.
        std::vector<uint64_t> offsets;
        for (const MessageSpan& span : spans) {
            offsets.push_back(span.offset);
        }
        for (size_t k = 0; k < box.starts.size(); ++k) {
            const uint64_t from = box.starts[k];
            const uint64_t to = k + 1 < box.starts.size() ? box.starts[k + 1] : data.size();
            const auto touches = [&](const ByteRange& b) {
                return b.offset < to && b.offset + b.length > from;
            };
            const bool hit = std::any_of(blocks.begin(), blocks.end(), touches) ||
                             std::any_of(garbage.begin(), garbage.end(), touches);
            if (!hit && !lost[k]) {
                EXPECT_TRUE(std::binary_search(offsets.begin(), offsets.end(), from))
                    << "seed " << seed << " message at " << from;
                // ... and nothing splits it.
                const auto inside = std::upper_bound(offsets.begin(), offsets.end(), from);
                EXPECT_TRUE(inside == offsets.end() || *inside >= to)
                    << "seed " << seed << " message at " << from << " split at " << *inside;
            }
        }
        // Every span that holds a zero block is marked damaged, and none is zeros alone.
        for (const MessageSpan& span : spans) {
            const bool holdsBlock = std::any_of(blocks.begin(), blocks.end(), [&](auto& b) {
                return b.offset < span.offset + span.length && b.offset + b.length > span.offset &&
                       b.length >= 512;
            });
            if (holdsBlock) {
                EXPECT_TRUE(span.damaged) << "seed " << seed << " span at " << span.offset;
            }
            EXPECT_NE(data.substr(span.offset, span.length)
                          .find_first_not_of(std::string(" \t\r\n\0", 5)),
                      std::string::npos)
                << "seed " << seed << " span at " << span.offset;
        }
    }
}

}  // namespace
