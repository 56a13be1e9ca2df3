// The export under faults: unreadable sectors (met by the split, or only by the export), a
// destination that fills up, and a mailbox changed between its split and its export. For each:
// what is saved byte for byte, the outcome and the reason the save log shows.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/mailbox/MailboxSplitter.h"
#include "engine/mailbox/MessageFileWriter.h"
#include "engine/mailbox/SaveWalk.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CTempDir;
using testing_support::ReadFile;

constexpr uint64_t kMessageBytes = 1536;
constexpr int kMessages = 4;

// Message i of the fixture: exactly kMessageBytes long, so message i is the span
// [i * 1536, (i + 1) * 1536): three 512-byte sectors, the first holding its separator line. (A
// zero-filled sector just before a separator hides it: the split takes a separator only at a
// line start.)
std::string FixedMessage(int i) {
    std::string m =
        "From - Thu Jan  5 10:00:00 2023\r\nSubject: m" + std::to_string(i) + "\r\n\r\n";
    while (m.size() < kMessageBytes - 2) {
        m += static_cast<char>('a' + m.size() % 26);
    }
    return m + "\r\n";
}

std::string FixedMailbox() {
    std::string out;
    for (int i = 0; i < kMessages; ++i) {
        out += FixedMessage(i);
    }
    return out;
}

// Serves bytes; a read that touches one of the failing ranges fails as a bad sector would.
class CFaultyReader final : public ByteReader {
public:
    CFaultyReader(std::string bytes, std::vector<ByteRange> failing)
        : m_bytes(std::move(bytes)), m_failing(std::move(failing)) {}
    int64_t ReadAt(uint64_t offset, std::span<std::byte> into) override {
        if (offset >= m_bytes.size()) {
            return 0;
        }
        const size_t n = std::min(into.size(), static_cast<size_t>(m_bytes.size() - offset));
        for (const ByteRange& bad : m_failing) {
            if (offset < bad.offset + bad.length && offset + n > bad.offset) {
                errno = EIO;
                return -1;
            }
        }
        std::memcpy(into.data(), m_bytes.data() + offset, n);
        return static_cast<int64_t>(n);
    }
    [[nodiscard]] uint64_t Size() const { return m_bytes.size(); }

private:
    std::string m_bytes;
    std::vector<ByteRange> m_failing;
};

// What one output file must hold, taken from the original mailbox: bytes [from, to), with the
// bytes of zeroFrom..zeroTo (file offsets) as zeros.
struct ExpectedFile {
    std::string name;
    uint64_t from = 0;
    uint64_t to = 0;
    uint64_t zeroFrom = 0;
    uint64_t zeroTo = 0;
};

ExpectedFile Whole(int i) {
    const auto at = static_cast<uint64_t>(i) * kMessageBytes;
    return {std::to_string(i) + ".eml", at, at + kMessageBytes};
}

struct FaultCase {
    const char* name;
    std::vector<ByteRange> unreadable;          // fails for the split and the export
    std::vector<ByteRange> unreadableOnExport;  // fails only once the export runs
    // How the mailbox looks to the export: the split's bytes changed (truncated, overwritten).
    std::string (*rewrite)(std::string);
    size_t writeBudget;
    ExportOutcome outcome;
    std::string reason;
    std::vector<ExpectedFile> files;  // every file of the mailbox's folder
};

std::string Truncated(std::string bytes) {
    return bytes.substr(0, 4000);  // inside message 2
}
std::string SeparatorOverwritten(std::string bytes) {
    bytes.replace(2 * kMessageBytes, 5, ">From");
    return bytes;
}
std::string Appended(std::string bytes) {
    return bytes + FixedMessage(9);
}

const FaultCase kFaultCases[] = {
    {"NoFault",
     {},
     {},
     nullptr,
     SIZE_MAX,
     ExportOutcome::Saved,
     "",
     {Whole(0), Whole(1), Whole(2), Whole(3)}},
    {"SectorUnreadableForSplitAndExport",
     {{2100, 1}},
     {},
     nullptr,
     SIZE_MAX,
     ExportOutcome::Damaged,
     "512 bytes unreadable at offset 2048-2559; 3 of 4 messages whole",
     {Whole(0), {"1.eml", 1536, 3072, 2048, 2560}, Whole(2), Whole(3)}},
    {"SectorUnreadableOnlyForTheExport",
     {},
     {{3700, 10}},
     nullptr,
     SIZE_MAX,
     ExportOutcome::Damaged,
     "512 bytes unreadable at offset 3584-4095; 3 of 4 messages whole",
     {Whole(0), Whole(1), {"2.eml", 3072, 4608, 3584, 4096}, Whole(3)}},
    // The separator of message 1 cannot be read: message 0 runs on to message 2, zeros and all.
    {"SeparatorSectorUnreadable",
     {{1536, 1}},
     {},
     nullptr,
     SIZE_MAX,
     ExportOutcome::Damaged,
     "512 bytes unreadable at offset 1536-2047; 2 of 3 messages whole",
     {{"0.eml", 0, 3072, 1536, 2048}, {"1.eml", 3072, 4608}, {"2.eml", 4608, 6144}}},
    // The first sector is kept as a message of its own; a separator that the split read and the
    // export cannot is no sign of a changed mailbox.
    {"SeparatorsUnreadableForSplitOrExport",
     {{100, 1}},
     {{4700, 1}},
     nullptr,
     SIZE_MAX,
     ExportOutcome::Damaged,
     "1024 bytes unreadable at offsets 0-511, 4608-5119; 2 of 4 messages whole",
     {{"0.eml", 0, 1536, 0, 512}, Whole(1), Whole(2), {"3.eml", 4608, 6144, 4608, 5120}}},
    // Nothing of message 2 can be read: its file keeps the name of an incomplete one.
    {"WholeMessageUnreadable",
     {},
     {{3072, 1536}},
     nullptr,
     SIZE_MAX,
     ExportOutcome::Damaged,
     "1536 bytes unreadable at offset 3072-4607; 3 of 4 messages whole; 1 incomplete file is "
     "kept with the name ending .eml.part",
     {Whole(0), Whole(1), {"2.eml.part", 3072, 4608, 3072, 4608}, Whole(3)}},
    {"DestinationFullInMessage1",
     {},
     {},
     nullptr,
     kMessageBytes + 100,
     ExportOutcome::Incomplete,
     "3 of 4 messages could not be written in full (the destination is full); 3 incomplete "
     "files are kept with the name ending .eml.part",
     {Whole(0),
      {"1.eml.part", 1536, 1636},
      {"2.eml.part", 3072, 3072},
      {"3.eml.part", 4608, 4608}}},
    {"DestinationFullAndASectorUnreadable",
     {{5200, 1}},
     {},
     nullptr,
     2 * kMessageBytes,
     ExportOutcome::Incomplete,
     "2 of 4 messages could not be written in full (the destination is full); 512 bytes "
     "unreadable at offset 5120-5631; 3 of 4 messages whole; 2 incomplete files are kept with "
     "the name ending .eml.part",
     {Whole(0), Whole(1), {"2.eml.part", 3072, 3072}, {"3.eml.part", 4608, 4608}}},
    {"TruncatedAfterTheSplit",
     {},
     {},
     Truncated,
     SIZE_MAX,
     ExportOutcome::SourceChanged,
     "the mailbox changed while it was being saved; 2 of 4 messages saved",
     {Whole(0), Whole(1)}},
    {"SeparatorOverwrittenAfterTheSplit",
     {},
     {},
     SeparatorOverwritten,
     SIZE_MAX,
     ExportOutcome::SourceChanged,
     "the mailbox changed while it was being saved; 2 of 4 messages saved",
     {Whole(0), Whole(1)}},
    // Thunderbird appends new mail: the spans found are all still there and are saved.
    {"MessageAppendedAfterTheSplit",
     {},
     {},
     Appended,
     SIZE_MAX,
     ExportOutcome::Saved,
     "",
     {Whole(0), Whole(1), Whole(2), Whole(3)}},
};

class ExportFaultTest : public testing::TestWithParam<FaultCase> {
protected:
    CTempDir m_dir;
};

TEST_P(ExportFaultTest, SavesWhatCanBeSavedAndNamesTheFault) {
    const FaultCase& c = GetParam();
    const std::string original = FixedMailbox();
    MailboxSplitter splitter(nullptr);
    {
        CFaultyReader reader(original, c.unreadable);
        ASSERT_TRUE(splitter.SplitMailbox(reader, reader.Size()));
    }
    std::vector<ByteRange> failing = c.unreadable;
    failing.insert(failing.end(), c.unreadableOnExport.begin(), c.unreadableOnExport.end());
    CFaultyReader source(c.rewrite != nullptr ? c.rewrite(original) : original, failing);
    testing_support::CFullDiskWriter writer(c.writeBudget);
    const std::string root = (m_dir.Path() / "out").string();
    const MailboxExportResult result = splitter.ExportSpans(
        source, {"/p/Mail/Local Folders/Inbox", "Mail/Local Folders/Inbox"}, root, nullptr, writer);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.reason, c.reason);

    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(fs::path(root) / "Local Folders/Inbox")) {
        files[entry.path().filename().string()] = ReadFile(entry.path());
    }
    std::map<std::string, std::string> expected;
    uint64_t whole = 0;
    for (const ExpectedFile& file : c.files) {
        std::string bytes = original.substr(file.from, file.to - file.from);
        if (file.zeroTo > file.zeroFrom) {
            bytes.replace(file.zeroFrom - file.from, file.zeroTo - file.zeroFrom,
                          file.zeroTo - file.zeroFrom, '\0');
        }
        expected[file.name] = bytes;
        whole += file.name.ends_with(".eml") ? 1 : 0;
    }
    EXPECT_EQ(files, expected);
    EXPECT_EQ(result.messagesWritten, whole);
}

INSTANTIATE_TEST_SUITE_P(Faults, ExportFaultTest, testing::ValuesIn(kFaultCases),
                         testing_support::RowName{});

// The save walk keeps the split's open file for the export: a file put in the mailbox's place
// after the split is never what is saved, and a change to the file itself fails the row.
class SaveThroughTheSplitHandle : public testing::Test {
protected:
    SaveWalkResult SaveAfter(const std::function<void(const fs::path&)>& betweenSplitAndExport) {
        SaveWalkHooks hooks;
        hooks.splitMailbox = [&](const MailboxRef& mailbox) {
            auto splitter = SplitMailboxFile(mailbox.path, nullptr);
            betweenSplitAndExport(mailbox.path);
            return splitter;
        };
        return SaveCheckedMailboxes({{m_mailbox.string(), "Mail/Local Folders/Inbox"}},
                                    Root().string(), hooks);
    }
    [[nodiscard]] fs::path Root() const { return m_dir.Path() / "out"; }
    [[nodiscard]] fs::path Folder() const { return Root() / "Local Folders/Inbox"; }

    CTempDir m_dir;
    const std::string m_original = FixedMailbox();
    const fs::path m_mailbox = m_dir.Write("p/Mail/Local Folders/Inbox", m_original);
};

TEST_F(SaveThroughTheSplitHandle, AFileRenamedIntoPlaceAfterTheSplitIsNotSaved) {
#ifdef _WIN32
    GTEST_SKIP() << "on Windows the split's open refuses writers, renames and deletes: the mailbox "
                    "cannot change while it is saved";
#endif
    const SaveWalkResult result = SaveAfter([&](const fs::path& path) {
        const fs::path other = m_dir.Write("other", "From - other\r\n\r\nx\r\n");
        fs::rename(other, path);
    });
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_TRUE(result.rows[0].success) << result.rows[0].reason;
    for (int i = 0; i < kMessages; ++i) {
        EXPECT_EQ(ReadFile(Folder() / (std::to_string(i) + ".eml")), FixedMessage(i));
    }
}

TEST_F(SaveThroughTheSplitHandle, AMailboxRewrittenAfterTheSplitFailsItsRow) {
#ifdef _WIN32
    GTEST_SKIP() << "on Windows the split's open refuses writers, renames and deletes: the mailbox "
                    "cannot change while it is saved";
#endif
    const SaveWalkResult result = SaveAfter([&](const fs::path& path) {
        // Rewritten in place (the same file, as a compaction by another program would): the
        // separator of message 2 is no longer there.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << SeparatorOverwritten(m_original);
    });
    ASSERT_EQ(result.rows.size(), 1u);
    const SaveLogRow& row = result.rows[0];
    EXPECT_FALSE(row.success);
    EXPECT_EQ(row.outcome, ExportOutcome::SourceChanged);
    EXPECT_EQ(row.reason, "the mailbox changed while it was being saved; 2 of 4 messages saved");
    EXPECT_EQ(row.messagesWritten, 2u);
    // What was saved before the change was seen is whole; nothing after it is written.
    EXPECT_EQ(ReadFile(Folder() / "0.eml"), FixedMessage(0));
    EXPECT_EQ(ReadFile(Folder() / "1.eml"), FixedMessage(1));
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder()), fs::directory_iterator()), 2);
}

}  // namespace
