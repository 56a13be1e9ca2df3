// The export under faults: unreadable sectors (met by the split, or only by the export), a
// destination that fills up, and a mailbox changed between its split and its export. For each:
// what is saved byte for byte, the outcome and the reason the save log shows.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/mailbox/ExportChecks.h"
#include "engine/mailbox/MailboxExport.h"
#include "engine/mailbox/MailboxSplitter.h"
#include "engine/mailbox/MboxExport.h"
#include "engine/mailbox/MessageFileWriter.h"
#include "engine/mailbox/OutputLayout.h"
#include "engine/mailbox/RecoveredRoot.h"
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
    // The mailbox's folder below root holds exactly the case's files, and the result says so.
    static void ExpectSaved(const FaultCase& c, const std::string& original, const fs::path& root,
                            const MailboxExportResult& result) {
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.reason, c.reason);
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(root / "Local Folders/Inbox")) {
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
    const MailboxExportResult result =
        ExportEml(splitter, source, {"/p/Mail/Local Folders/Inbox", "Mail/Local Folders/Inbox"},
                  root, nullptr, writer);
    ExpectSaved(c, original, root, result);
}

// A save that splits and writes in one pass meets the same faults in its one read: the cases
// where the split read what the export cannot, or the mailbox changed in between, cannot arise.
class OnePassFaultTest : public ExportFaultTest {};

TEST_P(OnePassFaultTest, SavesWhatCanBeSavedAndNamesTheFault) {
    const FaultCase& c = GetParam();
    const std::string original = FixedMailbox();
    CFaultyReader source(original, c.unreadable);
    // Files made without a name first, as the save's own writer makes them.
    testing_support::CFullDiskWriter writer(c.writeBudget, true);
    const fs::path root = m_dir.Path() / "out";
    OutputFolder opened;
    MailboxExportResult openResult;
    ASSERT_TRUE(OpenExportRoot(root.string(), opened, openResult)) << openResult.reason;
    MailboxSplitter splitter(nullptr);
    const MailboxExportResult result = SplitAndExportEml(
        splitter, source, source.Size(),
        {"/p/Mail/Local Folders/Inbox", "Mail/Local Folders/Inbox"}, opened, nullptr, writer);
    ExpectSaved(c, original, root, result);
}

INSTANTIATE_TEST_SUITE_P(Faults, ExportFaultTest, testing::ValuesIn(kFaultCases),
                         testing_support::RowName{});

std::vector<FaultCase> OnePassFaultCases() {
    std::vector<FaultCase> cases;
    for (const FaultCase& c : kFaultCases) {
        if (c.unreadableOnExport.empty() && c.rewrite == nullptr) {
            cases.push_back(c);
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Faults, OnePassFaultTest, testing::ValuesIn(OnePassFaultCases()),
                         testing_support::RowName{});

// The same faults for the save as one mbox file: the file on disk (under its final name or
// kept as Inbox.part), the outcome and the reason.
struct MboxFaultCase {
    const char* name;
    std::vector<ByteRange> unreadable;          // fails for the split and the export
    std::vector<ByteRange> unreadableOnExport;  // fails only once the export runs
    std::string (*rewrite)(std::string);
    size_t writeBudget;
    ExportOutcome outcome;
    std::string reason;
    std::string file;  // the one file of the mailbox's folder
    // What it holds, from the original: bytes [0, to) with zeroFrom..zeroTo as zeros.
    uint64_t to = 0;
    uint64_t zeroFrom = 0;
    uint64_t zeroTo = 0;
};

constexpr uint64_t kAll = kMessages * kMessageBytes;

const MboxFaultCase kMboxFaultCases[] = {
    {"NoFault", {}, {}, nullptr, SIZE_MAX, ExportOutcome::Saved, "", "Inbox", kAll},
    // One bad sector costs its own 512 bytes, as zeros at their offset, and is named.
    {"SectorUnreadableForSplitAndExport",
     {{2100, 1}},
     {},
     nullptr,
     SIZE_MAX,
     ExportOutcome::Damaged,
     "512 bytes unreadable at offset 2048-2559; 3 of 4 messages whole; unreadable bytes are "
     "zeros in Inbox",
     "Inbox",
     kAll,
     2048,
     2560},
    {"SectorUnreadableOnlyForTheExport",
     {},
     {{3700, 10}},
     nullptr,
     SIZE_MAX,
     ExportOutcome::Damaged,
     "512 bytes unreadable at offset 3584-4095; 3 of 4 messages whole; unreadable bytes are "
     "zeros in Inbox",
     "Inbox",
     kAll,
     3584,
     4096},
    // A mailbox cut short after its split: never a final-named file with messages that are not
    // there; the whole messages before the change are kept in Inbox.part.
    {"TruncatedAfterTheSplit",
     {},
     {},
     Truncated,
     SIZE_MAX,
     ExportOutcome::SourceChanged,
     "the mailbox changed while it was being saved; 2 of 4 messages saved; the messages "
     "written so far are kept in Inbox.part",
     "Inbox.part",
     2 * kMessageBytes},
    // Rewritten in place: the separator of message 2 is gone, so message 2 is not the one split.
    {"SeparatorOverwrittenAfterTheSplit",
     {},
     {},
     SeparatorOverwritten,
     SIZE_MAX,
     ExportOutcome::SourceChanged,
     "the mailbox changed while it was being saved; 2 of 4 messages saved; the messages "
     "written so far are kept in Inbox.part",
     "Inbox.part",
     2 * kMessageBytes},
    {"DestinationFull",
     {},
     {},
     nullptr,
     kMessageBytes + 100,
     ExportOutcome::Incomplete,
     "cannot write the mbox file: the destination is full; the messages written so far are "
     "kept in Inbox.part",
     "Inbox.part",
     kMessageBytes + 100},
};

class MboxExportFaultTest : public testing::TestWithParam<MboxFaultCase> {
protected:
    CTempDir m_dir;
};

TEST_P(MboxExportFaultTest, SavesWhatCanBeSavedAndNamesTheFault) {
    const MboxFaultCase& c = GetParam();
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
    const fs::path rootPath = m_dir.Path() / "out";
    std::string reason;
    OutputFolder root;
    ASSERT_TRUE(OpenOutputRoot(rootPath.string(), root, reason)) << reason;
    const MailboxExportResult result =
        ExportMbox(splitter, source, {"/p/Mail/Local Folders/Inbox", "Mail/Local Folders/Inbox"},
                   root, nullptr, writer);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.reason, c.reason);

    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(rootPath / "Local Folders")) {
        files[entry.path().filename().string()] = ReadFile(entry.path());
    }
    std::string expected = original.substr(0, c.to);
    if (c.zeroTo > c.zeroFrom) {
        expected.replace(c.zeroFrom, c.zeroTo - c.zeroFrom, c.zeroTo - c.zeroFrom, '\0');
    }
    EXPECT_EQ(files, (std::map<std::string, std::string>{{c.file, expected}}));
}

INSTANTIATE_TEST_SUITE_P(Faults, MboxExportFaultTest, testing::ValuesIn(kMboxFaultCases),
                         testing_support::RowName{});

// Another program of the same user puts a link in place of the file being written, just
// before it is renamed: the final name must never show the link as the saved messages.
class CPartSwapper final : public MessageFileWriter {
public:
    explicit CPartSwapper(fs::path target) : m_target(std::move(target)) {}
    bool Create(const std::string& path) override { return m_file.Create(path); }
    bool CreateIn(const OutputFolder& folder, const std::string& name) override {
        m_part = fs::path(folder.Path()) / name;
        m_swapped = false;
        return m_file.CreateIn(folder, name);
    }
    bool Write(const std::byte* data, size_t size) override { return m_file.Write(data, size); }
    // The swap comes after the last write, before the rename: at the flush of a file renamed
    // while open (the mbox file), else once the file is closed (a batch of .eml files).
    bool Sync() override {
        const bool synced = m_file.Sync();
        Swap();
        return synced;
    }
    bool Identity(FileIdentity& identity) const override { return m_file.Identity(identity); }
    bool Close() override {
        const bool closed = m_file.Close();
        Swap();
        return closed;
    }
    [[nodiscard]] bool Linked() const { return m_linked; }

private:
    void Swap() {
        if (m_swapped || m_part.empty()) {
            return;
        }
        m_swapped = true;
        // The written file moved away, a link to elsewhere in its place.
        fs::rename(m_part, m_part.string() + ".moved");
        m_linked = testing_support::MakeSymlink(m_target, m_part);
    }

    DiskMessageFileWriter m_file;
    fs::path m_target;
    fs::path m_part;
    bool m_swapped = false;
    bool m_linked = false;
};

TEST(PartSwappedForALink, FailsTheMailboxAndGivesTheNameBack) {
#ifdef _WIN32
    GTEST_SKIP() << "on Windows a file open for writing cannot be renamed by another program, and "
                    "wine has no symbolic links";
#endif
    CTempDir dir;
    const std::string original = FixedMailbox();
    MailboxSplitter splitter(nullptr);
    CFaultyReader reader(original, {});
    ASSERT_TRUE(splitter.SplitMailbox(reader, reader.Size()));
    const fs::path target = dir.Write("elsewhere/secret", "not a mailbox");
    std::string reason;
    OutputFolder root;
    ASSERT_TRUE(OpenOutputRoot((dir.Path() / "out").string(), root, reason)) << reason;

    CPartSwapper mboxWriter(target);
    const MailboxExportResult mbox = ExportMbox(
        splitter, reader, {"/p/Mail/L/Inbox", "Mail/L/Inbox"}, root, nullptr, mboxWriter);
    if (!mboxWriter.Linked()) {
        GTEST_SKIP() << testing_support::kNoSymlinks;
    }
    const fs::path folder = dir.Path() / "out/L";
    EXPECT_EQ(mbox.outcome, ExportOutcome::Incomplete);
    EXPECT_EQ(mbox.reason, ReplacedPartText(folder.string(), "Inbox.part"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "Inbox"))) << "the link kept the name";
    EXPECT_TRUE(fs::is_symlink(folder / "Inbox.part"));
    EXPECT_EQ(ReadFile(target), "not a mailbox");

    CPartSwapper emlWriter(target);
    const MailboxExportResult eml =
        ExportEml(splitter, reader, {"/p/Mail/M/Inbox", "Mail/M/Inbox"}, root, nullptr, emlWriter);
    EXPECT_EQ(eml.outcome, ExportOutcome::Incomplete);
    EXPECT_EQ(eml.messagesWritten, 0u);
    EXPECT_NE(eml.reason.find("4 of 4 message files were replaced by another file or a link"),
              std::string::npos)
        << eml.reason;
    for (int i = 0; i < kMessages; ++i) {
        EXPECT_FALSE(fs::exists(
            fs::symlink_status(dir.Path() / "out/M/Inbox" / (std::to_string(i) + ".eml"))));
    }
    EXPECT_EQ(ReadFile(target), "not a mailbox");
}

// A name planted in the output folder before the export is someone else's: it is neither
// written through nor counted as an incomplete file of the save.
TEST(PlantedPartFile, IsNotCountedAsOurs) {
    CTempDir dir;
    const std::string original = FixedMailbox();
    MailboxSplitter splitter(nullptr);
    CFaultyReader reader(original, {});
    ASSERT_TRUE(splitter.SplitMailbox(reader, reader.Size()));
    std::string reason;
    OutputFolder root;
    ASSERT_TRUE(OpenOutputRoot((dir.Path() / "out").string(), root, reason)) << reason;
    // The folder is made by the export; the planter wins the race for 1.eml.part by a writer
    // that plants it right after the folder is made.
    class CPlanter final : public MessageFileWriter {
    public:
        bool Create(const std::string& path) override { return m_file.Create(path); }
        bool CreateIn(const OutputFolder& folder, const std::string& name) override {
            if (name == "0.eml.part") {
                std::ofstream(fs::path(folder.Path()) / "1.eml.part") << "planted";
            }
            return m_file.CreateIn(folder, name);
        }
        bool Write(const std::byte* data, size_t size) override { return m_file.Write(data, size); }
        bool Close() override { return m_file.Close(); }

    private:
        DiskMessageFileWriter m_file;
    } planter;
    const MailboxExportResult result =
        ExportEml(splitter, reader, {"/p/Mail/L/Inbox", "Mail/L/Inbox"}, root, nullptr, planter);
    EXPECT_EQ(result.outcome, ExportOutcome::Incomplete);
    EXPECT_EQ(result.reason, "1 of 4 messages could not be written in full (File exists)");
    EXPECT_EQ(result.partFiles, 0u);
    EXPECT_EQ(ReadFile(dir.Path() / "out/L/Inbox/1.eml.part"), "planted");
    EXPECT_EQ(ReadFile(dir.Path() / "out/L/Inbox/2.eml"), FixedMessage(2));
}

// A file made without a name is named from itself once its batch is flushed: a file another
// program put at its final name meanwhile stays as it was, and the message is kept as incomplete.
TEST(PlantedFinalName, IsNeverReplaced) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows makes no files without a name";
#else
    CTempDir dir;
    const std::string original = FixedMailbox();
    MailboxSplitter splitter(nullptr);
    CFaultyReader reader(original, {});
    ASSERT_TRUE(splitter.SplitMailbox(reader, reader.Size()));
    OutputFolder root;
    std::string reason;
    ASSERT_TRUE(OpenOutputRoot((dir.Path() / "out").string(), root, reason)) << reason;
    // Plants 1.eml once the second file is written, before its batch is named.
    class CNamePlanter final : public MessageFileWriter {
    public:
        CNamePlanter() : m_file(true) {}
        bool Create(const std::string& path) override { return m_file.Create(path); }
        bool CreateIn(const OutputFolder& folder, const std::string& name) override {
            m_folder = folder.Path();
            return m_file.CreateIn(folder, name);
        }
        bool Write(const std::byte* data, size_t size) override { return m_file.Write(data, size); }
        bool Identity(FileIdentity& identity) const override { return m_file.Identity(identity); }
        bool Close() override {
            Plant();
            return m_file.Close();
        }
        std::optional<OutputFile> TakeUnnamed() override {
            Plant();
            return m_file.TakeUnnamed();
        }

    private:
        void Plant() {
            if (++m_done == 2) {
                std::ofstream(fs::path(m_folder) / "1.eml") << "planted";
            }
        }
        DiskMessageFileWriter m_file;
        std::string m_folder;
        int m_done = 0;
    } planter;
    const MailboxExportResult result =
        ExportEml(splitter, reader, {"/p/Mail/L/Inbox", "Mail/L/Inbox"}, root, nullptr, planter);
    EXPECT_EQ(result.outcome, ExportOutcome::Incomplete);
    EXPECT_EQ(result.reason,
              "1 of 4 messages could not be written in full (File exists); 1 incomplete file is "
              "kept with the name ending .eml.part");
    EXPECT_EQ(result.messagesWritten, 3u);
    EXPECT_EQ(ReadFile(dir.Path() / "out/L/Inbox/1.eml"), "planted");
    EXPECT_EQ(ReadFile(dir.Path() / "out/L/Inbox/1.eml.part"), FixedMessage(1));
    EXPECT_EQ(ReadFile(dir.Path() / "out/L/Inbox/2.eml"), FixedMessage(2));
#endif
}

// In a destination others may write to, another user may rename the new root away and put a
// folder of their own in its place: the save writes through the root it made and opened, never
// through the path, and a root opened by its path must be the user's own and private.
TEST(RootHeldFromItsCreation, ARootReplacedDuringTheSaveNeverReceivesMessages) {
#ifdef _WIN32
    GTEST_SKIP() << "on Windows the held root cannot be renamed";
#else
    CTempDir dir;
    const fs::path mailbox = dir.Write("p/Mail/Local Folders/Inbox", FixedMailbox());
    const fs::path dest = dir.Path() / "dest";
    fs::create_directories(dest);
    NewRecoveredRoot created = CreateRecoveredRoot(dest.string());
    ASSERT_FALSE(created.path.empty()) << created.error;
    ASSERT_TRUE(created.folder.IsOpen());
    fs::rename(created.path, dest / "moved");
    fs::create_directory(created.path);  // the impostor, open to all
    fs::permissions(created.path, fs::perms::all);

    const SaveWalkResult result = SaveCheckedMailboxes(
        {{mailbox.string(), "Mail/Local Folders/Inbox"}}, created.folder, {}, SaveFormat::Mbox);
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_TRUE(result.rows[0].success) << result.rows[0].reason;
    EXPECT_EQ(ReadFile(dest / "moved/Local Folders/Inbox"), FixedMailbox());
    EXPECT_TRUE(fs::is_empty(created.path));

    // By its path, the impostor is refused: it is no private folder of this user.
    const SaveWalkResult byPath =
        SaveCheckedMailboxes({{mailbox.string(), "Mail/Local Folders/Inbox"}}, created.path, {});
    ASSERT_EQ(byPath.rows.size(), 1u);
    EXPECT_EQ(byPath.rows[0].outcome, ExportOutcome::FolderUnavailable);
    EXPECT_NE(byPath.rows[0].reason.find("is not the current user's own private folder"),
              std::string::npos)
        << byPath.rows[0].reason;
    EXPECT_TRUE(fs::is_empty(created.path));
#endif
}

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
