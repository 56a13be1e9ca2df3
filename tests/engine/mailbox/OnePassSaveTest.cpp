// The .eml save that splits and writes in one pass against the save that splits first and
// exports after: the same files, byte for byte, and the same result, for mailboxes whose
// messages and leading bytes fall across the split's read blocks in every way; and a stop part
// way through the read, which keeps only whole messages.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "engine/mailbox/MailboxExport.h"
#include "engine/mailbox/MailboxSplitter.h"
#include "engine/mailbox/OutputLayout.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CTempDir;
using testing_support::ReadFile;

constexpr size_t kMiB = size_t{1} << 20;

std::string Message(size_t i, size_t bodyBytes = 40) {
    std::string m = "From - Thu Jan  5 10:00:00 2023\r\nX-Mozilla-Status: " +
                    std::string(i % 3 == 0 ? "0008" : "0001") + "\r\nSubject: m" +
                    std::to_string(i) + "\r\n\r\n";
    for (size_t k = 0; k < bodyBytes; ++k) {
        m += k % 70 == 69 ? '\n' : static_cast<char>('a' + (i + k) % 26);
    }
    return m + "\r\n";
}

std::string Messages(size_t count, size_t bodyBytes) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += Message(i, bodyBytes);
    }
    return out;
}

// Every file of a folder, by name.
std::map<std::string, std::string> FilesIn(const fs::path& folder) {
    std::map<std::string, std::string> files;
    if (fs::is_directory(folder)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            files[entry.path().filename().string()] = ReadFile(entry.path());
        }
    }
    return files;
}

struct Saved {
    MailboxExportResult result;
    std::map<std::string, std::string> files;
};

const MailboxRef kMailbox{"/p/Mail/Local Folders/Inbox", "Mail/Local Folders/Inbox"};

Saved SaveInOnePass(const fs::path& mailbox, const fs::path& root, ProgressSink* progress) {
    Saved saved;
    OutputFolder opened;
    EXPECT_TRUE(OpenExportRoot(root.string(), opened, saved.result)) << saved.result.reason;
    FileHandle file = MailboxSplitter::OpenMailboxFile(mailbox.string());
    EXPECT_TRUE(file.IsOpen());
    MailboxSplitter splitter(progress);
    saved.result = SplitAndExportEml(splitter, file, kMailbox, opened, progress);
    saved.files = FilesIn(root / "Local Folders/Inbox");
    return saved;
}

Saved SaveAfterSplit(const fs::path& mailbox, const fs::path& root) {
    Saved saved;
    MailboxSplitter splitter(nullptr);
    FileHandle file = MailboxSplitter::OpenMailboxFile(mailbox.string());
    EXPECT_TRUE(file.IsOpen());
    splitter.SplitMailbox(file);
    splitter.KeepSource(std::move(file));
    saved.result = ExportEml(splitter, kMailbox, root.string(), nullptr);
    saved.files = FilesIn(root / "Local Folders/Inbox");
    return saved;
}

void ExpectSameSave(const fs::path& mailbox, const fs::path& work) {
    const Saved onePass = SaveInOnePass(mailbox, work / "one", nullptr);
    const Saved twoPass = SaveAfterSplit(mailbox, work / "two");
    EXPECT_EQ(onePass.result.outcome, twoPass.result.outcome) << mailbox;
    EXPECT_EQ(onePass.result.reason, twoPass.result.reason) << mailbox;
    EXPECT_EQ(onePass.result.messagesWritten, twoPass.result.messagesWritten) << mailbox;
    EXPECT_EQ(onePass.result.deletedWritten, twoPass.result.deletedWritten) << mailbox;
    EXPECT_EQ(onePass.result.partFiles, twoPass.result.partFiles) << mailbox;
    EXPECT_EQ(onePass.files.size(), twoPass.files.size()) << mailbox;
    EXPECT_TRUE(onePass.files == twoPass.files) << mailbox << ": the files differ";
}

struct MailboxCase {
    const char* name;
    std::string (*bytes)();
};

const MailboxCase kMailboxes[] = {
    // Thousands of messages, so that many end within each read block and at its edges.
    {"ManySmallMessages", [] { return Messages(7000, 100); }},
    {"MessagesLongerThanTwoBlocks", [] { return Messages(3, 5 * kMiB / 2); }},
    // Text before the first separator is a message whose start is known only at that
    // separator, after the split has passed its bytes.
    {"LeadingTextLongerThanABlock",
     [] { return std::string(3 * kMiB / 2, 'x') + "\n" + Messages(5, 100); }},
    {"LeadingBlanksAreNoMessage", [] { return std::string(3 * kMiB, '\n') + Messages(5, 100); }},
    {"NoSeparatorAtAll", [] { return std::string(5 * kMiB / 2, 'y') + "\n"; }},
    {"OnlyBlanks", [] { return std::string(kMiB + 7, '\n'); }},
    {"ByteOrderMarkFirst", [] { return "\xEF\xBB\xBF" + Messages(10, 200); }},
    // Zero bytes a crash left, and the next message found again at its header lines.
    {"ZeroRunBeforeHeaderLines",
     [] {
         std::string m = Messages(3, 3000);
         m += std::string(8192, '\0');
         return m + "X-Mozilla-Status: 0001\r\nSubject: found again\r\n\r\nbody\r\n" +
                Messages(2, 10);
     }},
    {"OldMacLineEnds",
     [] {
         std::string m = Messages(2000, 300);
         for (char& c : m) {
             c = c == '\n' ? '\r' : c;
         }
         return m;
     }},
};

class OnePassSave : public testing::TestWithParam<MailboxCase> {
protected:
    CTempDir m_dir;
};

TEST_P(OnePassSave, WritesWhatASaveAfterTheSplitWrites) {
    const fs::path mailbox = m_dir.Write("Inbox", GetParam().bytes());
    ExpectSameSave(mailbox, m_dir.Path());
}

INSTANTIATE_TEST_SUITE_P(Mailboxes, OnePassSave, testing::ValuesIn(kMailboxes),
                         testing_support::RowName{});

// Real mailboxes: the committed fixtures always, the shared corpus when it is present.
class OnePassSaveOfRealMail : public testing::TestWithParam<fs::path> {};

TEST_P(OnePassSaveOfRealMail, WritesWhatASaveAfterTheSplitWrites) {
    int compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(GetParam())) {
        if (!entry.is_regular_file() || entry.path().extension() == ".msf" ||
            entry.path().extension() == ".tsv" || entry.path().extension() == ".md" ||
            entry.file_size() == 0) {
            continue;
        }
        CTempDir work;
        ExpectSameSave(entry.path(), work.Path());
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Data, OnePassSaveOfRealMail,
                         testing::ValuesIn(testing_support::MailDataRoots()),
                         testing_support::MailDataRootName);

// A stop while the mailbox is read ends the save at the next message: what was written is
// whole messages under their final names, no ".part" is left, and the reason says how many.
TEST(OnePassSaveStop, KeepsOnlyWholeMessages) {
    CTempDir dir;
    const std::string bytes = Messages(8000, 400);
    const fs::path mailbox = dir.Write("Inbox", bytes);
    testing_support::CProgressRecorder progress;
    progress.onProgress = [&progress](int percent) { progress.stop = percent >= 40; };
    const Saved saved = SaveInOnePass(mailbox, dir.Path() / "out", &progress);
    EXPECT_EQ(saved.result.outcome, ExportOutcome::Stopped);
    EXPECT_EQ(saved.result.reason, StoppedReadingText(saved.result.messagesWritten));
    EXPECT_GT(saved.result.messagesWritten, 0u);
    EXPECT_LT(saved.result.messagesWritten, 8000u);
    EXPECT_EQ(saved.files.size(), saved.result.messagesWritten);
    for (size_t i = 0; i < saved.result.messagesWritten; ++i) {
        const auto file = saved.files.find(std::to_string(i) + ".eml");
        ASSERT_NE(file, saved.files.end()) << i;
        EXPECT_EQ(file->second, Message(i, 400)) << i;
    }
}

}  // namespace
