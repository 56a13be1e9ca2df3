/*
 * Tests for saving recovered mailboxes as one .eml file per message, from splitting a mailbox file
 * to the folder names and results the save reports. Most tests build a small mbox from Message(),
 * split it with MailboxSplitter and pass the spans to ExportEml through the ExportMailbox helper,
 * with an optional writer and progress sink. Later tests check the names of the root folder,
 * folder collisions, planted links, paths that escape the root, locked sources, full disks,
 * unreadable sectors, deleted messages and stopping. Each fixture test writes under its own
 * temporary directory, so the root folder only exists once a save creates it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "engine/mailbox/MailboxExport.h"
#include "engine/mailbox/MailboxSplitter.h"
#include "engine/mailbox/MessageFileWriter.h"
#include "engine/mailbox/RecoveredRoot.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CMemoryReader;
using testing_support::CProgressRecorder;
using testing_support::CTempDir;
using testing_support::ReadFile;

// bodyBytes is a target for the whole message, not only its body. Letters are added until the size
// reaches it, with a CRLF after every 70 letters, then a final CRLF. The separator line is 33
// bytes, so Message("one") is 33 + 16 header bytes = 49, which already passes 40: it gets no
// letters and ends at 51 bytes.
std::string Message(const std::string& subject, size_t bodyBytes = 40) {
    std::string m = "From - Thu Jan  5 10:00:00 2023\r\nSubject: " + subject + "\r\n\r\n";
    // The loop tests the running size, so it can overshoot by the CRLF added after the 70th
    // letter.
    for (size_t i = 0; m.size() < bodyBytes; ++i) {
        m += static_cast<char>('a' + i % 26);
        if (i % 70 == 69) {
            m += "\r\n";
        }
    }
    return m + "\r\n";
}

// Splits and exports one mailbox the way a save does (a picked file's relative path is its full
// path, as the tree gives it).
MailboxExportResult ExportMailbox(const fs::path& mailbox, const std::string& relative,
                                  const std::string& root, MessageFileWriter* writer = nullptr,
                                  ProgressSink* log = nullptr) {
    // A relative path equal to the full path marks a file the user picked, as opposed to a mailbox
    // found in a profile.
    const MailboxRef ref{
        mailbox.string(), relative,
        relative == mailbox.string() ? MailboxKind::PickedFile : MailboxKind::ProfileMailbox};
    // The scope closes the mailbox handle before ExportEml runs, because ExportEml opens the
    // source itself. If the file cannot be opened, the splitter has no spans.
    MailboxSplitter splitter(nullptr);
    {
        FileHandle file = MailboxSplitter::OpenMailboxFile(mailbox.string());
        if (file.IsOpen()) {
            splitter.SplitMailbox(file);
        }
    }
    // The disk writer is the default whenever no writer is given.
    DiskMessageFileWriter posix;
    return ExportEml(splitter, ref, root, log, writer != nullptr ? *writer : posix);
}

// Reduces the result to whether the mailbox was saved, for tests that check only the files.
bool Export(const fs::path& mailbox, const std::string& relative, const std::string& root,
            MessageFileWriter* writer = nullptr, ProgressSink* log = nullptr) {
    return ExportMailbox(mailbox, relative, root, writer, log).Saved();
}

// Lets the kernel copy a little of each file, then refuses, so the buffered path takes over
// in the middle of a span.
class CKernelCopyGivesUpWriter final : public MessageFileWriter {
public:
    // Each new file gets a fresh budget of 1000 bytes, so every message changes copy path partway
    // through.
    bool Create(const std::string& path) override {
        m_left = 1000;
        return m_file.Create(path);
    }
    bool Write(const std::byte* data, size_t size) override { return m_file.Write(data, size); }
    bool Close() override { return m_file.Close(); }
    // Copies at most what is left of the budget. Once the budget is spent, it returns -1 without
    // copying, so the export has to finish the span with buffered writes from the offset it
    // reached.
    int64_t CopyFromFile(const FileHandle& source, uint64_t offset, size_t size) override {
        const size_t n = std::min(size, m_left);
        m_left -= n;
        return n == 0 ? -1 : m_file.CopyFromFile(source, offset, n);
    }

private:
    DiskMessageFileWriter m_file;
    size_t m_left = 0;
};

class ExportTest : public testing::Test {
protected:
    // The root name is fixed, so tests can build expected paths from it before any save runs.
    [[nodiscard]] std::string Root() const { return (m_dir.Path() / "Root_1_2_3").string(); }
    CTempDir m_dir;
};

// A trailing slash on the destination, or the destination "/", still gives exactly one separator
// before the folder name.
TEST(RecoveredRoot, NameCarriesTheInjectedTimeJoinedWithOneSeparator) {
    const SaveClock clock = [] { return ClockTime{9, 5, 7}; };
    EXPECT_EQ(BuildRecoveredRootFolder("/media/save", clock),
              "/media/save/Brivane_Thunderbird_Recovered_Emails_9_5_7");
    EXPECT_EQ(BuildRecoveredRootFolder("/", clock), "/Brivane_Thunderbird_Recovered_Emails_9_5_7");
    EXPECT_EQ(BuildRecoveredRootFolder("/media/save/",
                                       [] {
                                           return ClockTime{23, 59, 0};
                                       }),
              "/media/save/Brivane_Thunderbird_Recovered_Emails_23_59_0");
}

// Only one file may appear: the leading CRLF must not become a message of its own.
TEST_F(ExportTest, OneMessageMailboxGivesItsBytesFromTheFirstSeparator) {
    const std::string message = Message("one");
    // Leading blanks belong to no message (leading text would be one).
    const fs::path mailbox = m_dir.Write("p/Mail/Local Folders/Inbox", "\r\n" + message);
    CProgressRecorder log;
    const MailboxExportResult result =
        ExportMailbox(mailbox, "Mail/Local Folders/Inbox", Root(), nullptr, &log);
    ASSERT_TRUE(result.Saved()) << result.reason;
    const fs::path folder = fs::path(Root()) / "Local Folders/Inbox";
    EXPECT_EQ(ReadFile(folder / "0.eml"), message);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    // A single message reports progress only once, at 100 percent.
    EXPECT_EQ(log.percents, (std::vector<int>{100}));
    EXPECT_EQ(result.outputFolder, Root());
    EXPECT_EQ(fs::path(result.mailboxFolder).generic_string(), folder.generic_string());
    EXPECT_EQ(result.messagesWritten, 1u);
    EXPECT_TRUE(result.reason.empty());
#ifndef _WIN32  // Windows has ACLs, not modes: OutputFilesTest checks those
    // The root is created for its owner only, with no group or other permission bits.
    EXPECT_EQ(fs::status(Root()).permissions() & fs::perms::all, fs::perms::owner_all)
        << "the copies of private mail are not readable by other users";
#endif
}

TEST_F(ExportTest, MessagesLargerThanABlockAreCopiedWholeByEitherCopyPath) {
    // Each big message spans more than two blocks plus a partial one, so each copy path has to
    // loop over blocks.
    const std::string big = Message("big", kExportBlockSize * 2 + 12345);
    const std::string mailbox = Message("a") + big + Message("c") + big;
    const fs::path path = m_dir.Write("p/Mail/L/Big", mailbox);
    DiskMessageFileWriter kernelCopy;
    testing_support::CFullDiskWriter bufferedCopy(
        SIZE_MAX);  // has no kernel copy: reads and writes blocks
    CKernelCopyGivesUpWriter handOver;
    // Every writer exports to its own mailbox name, so the runs land in separate folders and do
    // not take the next free name.
    const std::pair<MessageFileWriter*, std::string> writers[] = {
        {&kernelCopy, "Kernel"}, {&bufferedCopy, "Buffered"}, {&handOver, "HandOver"}};
    for (const auto& [writer, mailboxName] : writers) {
        CProgressRecorder log;
        ASSERT_TRUE(Export(path, "Mail/L/" + mailboxName, Root(), writer, &log));
        const fs::path folder = fs::path(Root()) / "L" / mailboxName;
        EXPECT_EQ(ReadFile(folder / "0.eml"), Message("a"));
        EXPECT_EQ(ReadFile(folder / "1.eml"), big);
        EXPECT_EQ(ReadFile(folder / "2.eml"), Message("c"));
        EXPECT_EQ(ReadFile(folder / "3.eml"), big);
        // Four messages give one progress step of 25 percent each.
        EXPECT_EQ(log.percents, (std::vector<int>{25, 50, 75, 100}));
    }
}

// The first path component (Mail or ImapMail) is dropped, so the account folder name alone keeps
// the two Inbox mailboxes apart.
TEST_F(ExportTest, SameNamedMailboxesOfDifferentFoldersStayApart) {
    const fs::path a = m_dir.Write("p/Mail/A/Inbox", Message("a"));
    const fs::path b = m_dir.Write("p/ImapMail/B/Inbox", Message("b"));
    ASSERT_TRUE(Export(a, "Mail/A/Inbox", Root()));
    ASSERT_TRUE(Export(b, "ImapMail/B/Inbox", Root()));
    EXPECT_EQ(ReadFile(fs::path(Root()) / "A/Inbox/0.eml"), Message("a"));
    EXPECT_EQ(ReadFile(fs::path(Root()) / "B/Inbox/0.eml"), Message("b"));
}

// A POP and an IMAP account on the same host keep their folders under Mail/host and
// ImapMail/host; without the first component both Trash mailboxes meet in host/Trash.
// A POP and an IMAP account on the same host keep their folders under Mail/host and
// ImapMail/host; without the first component both Trash mailboxes meet in host/Trash. Two
// picked files of one name meet likewise. The later one is saved under the next free name.
TEST_F(ExportTest, MailboxesWhoseFolderIsTakenAreSavedUnderTheNextFreeName) {
    const fs::path pop = m_dir.Write("p/Mail/127.0.0.1/Trash", Message("p1") + Message("p2"));
    const fs::path imap = m_dir.Write("p/ImapMail/127.0.0.1/Trash", Message("i1"));
    const fs::path imap2 = m_dir.Write("q/ImapMail/127.0.0.1/Trash", Message("i2"));
    const fs::path a = m_dir.Write("x/Inbox", Message("a"));
    const fs::path b = m_dir.Write("y/Inbox", Message("b"));
    // The first export takes the plain name. Each later export of the same folder takes the next
    // free suffix, (2) and then (3).
    ASSERT_TRUE(Export(pop, "Mail/127.0.0.1/Trash", Root()));
    const MailboxExportResult second = ExportMailbox(imap, "ImapMail/127.0.0.1/Trash", Root());
    const MailboxExportResult third = ExportMailbox(imap2, "ImapMail/127.0.0.1/Trash", Root());
    // Picked files are saved directly under the root by their file name, so two files called Inbox
    // collide there.
    ASSERT_TRUE(Export(a, a.string(), Root()));
    const MailboxExportResult picked = ExportMailbox(b, b.string(), Root());
    ASSERT_TRUE(second.Saved() && third.Saved() && picked.Saved());
    const fs::path host = fs::path(Root()) / "127.0.0.1";
    EXPECT_EQ(ReadFile(host / "Trash/0.eml"), Message("p1"));
    EXPECT_EQ(ReadFile(host / "Trash/1.eml"), Message("p2"));
    EXPECT_EQ(ReadFile(host / "Trash (2)/0.eml"), Message("i1"));
    EXPECT_EQ(ReadFile(host / "Trash (3)/0.eml"), Message("i2"));
    EXPECT_EQ(fs::path(second.mailboxFolder).generic_string(),
              (host / "Trash (2)").generic_string());
    // The collision is not an error: the result still counts as saved, and the note gives both
    // names.
    EXPECT_EQ(second.note, "the output folder name Trash was taken; saved as Trash (2)");
    EXPECT_EQ(ReadFile(fs::path(Root()) / "Inbox/0.eml"), Message("a"));
    EXPECT_EQ(ReadFile(fs::path(Root()) / "Inbox (2)/0.eml"), Message("b"));
}

// Everything below the root is made relative to the open root without following links: a link
// planted where a mailbox folder or a message file goes is never written through.
TEST_F(ExportTest, PlantedLinksBelowTheRootAreNeverFollowed) {
    const fs::path victim = m_dir.Write("victim", "keep");
    fs::create_directory(Root());
    // The root gets the same mode the save gives it, so ExportEml treats it as an existing root it
    // may write into.
    fs::permissions(Root(), fs::perms::owner_all);  // as the save makes it
    fs::create_directories(fs::path(Root()) / "L");
    fs::create_directories(m_dir.Path() / "elsewhere");
    // L/Sent is a directory link that points outside the root. Without symlink support the test
    // cannot run and is skipped.
    if (!testing_support::MakeSymlink(m_dir.Path() / "elsewhere", fs::path(Root()) / "L" / "Sent",
                                      true)) {
        GTEST_SKIP() << testing_support::kNoSymlinks;
    }
    // Host links back to the temporary directory, which holds victim, so a followed link would
    // overwrite that file.
    ASSERT_TRUE(testing_support::MakeSymlink(m_dir.Path(), fs::path(Root()) / "Host", true));
    const fs::path sent = m_dir.Write("p/Mail/L/Sent", Message("s"));
    const fs::path inbox = m_dir.Write("p/Mail/Host/victim", Message("v"));
    const MailboxExportResult result = ExportMailbox(sent, "Mail/L/Sent", Root());
    ASSERT_TRUE(result.Saved()) << result.reason;
    // The link counts as a taken name: the mailbox goes to Sent (2), and nothing appears in the
    // linked directory.
    EXPECT_EQ(fs::path(result.mailboxFolder).generic_string(),
              (fs::path(Root()) / "L" / "Sent (2)").generic_string());
    EXPECT_TRUE(fs::is_empty(m_dir.Path() / "elsewhere"));
    const MailboxExportResult linked = ExportMailbox(inbox, "Mail/Host/victim", Root());
    // A link standing where a needed parent folder goes makes the mailbox fail rather than be
    // written through the link.
    EXPECT_EQ(linked.outcome, ExportOutcome::FolderUnavailable);
    EXPECT_NE(linked.reason.find("cannot create the output folder"), std::string::npos)
        << linked.reason;
    EXPECT_EQ(ReadFile(victim), "keep");
}

TEST(RecoveredRoot, ATakenNameIsNeverReusedButGetsTheNextFreeSuffix) {
    CTempDir dest;
    // A fixed clock makes every call produce the same base name, so only the suffix can tell the
    // roots apart.
    const SaveClock sameSecond = [] { return ClockTime{6, 1, 2}; };
    const std::string base = BuildRecoveredRootFolder(dest.Path().string(), sameSecond);
    // A link to an existing directory now holds the _2 name.
    if (!testing_support::MakeSymlink(dest.Path(), base + "_2", true)) {  // planted by another
        GTEST_SKIP() << testing_support::kNoSymlinks;
    }
    const NewRecoveredRoot first = CreateRecoveredRoot(dest.Path().string(), sameSecond);
    const NewRecoveredRoot second = CreateRecoveredRoot(dest.Path().string(), sameSecond);
    EXPECT_EQ(first.path, base);
    // The first call takes the base name. The second skips _2, which the link holds, and takes _3,
    // a real directory as symlink_status shows.
    EXPECT_EQ(second.path, base + "_3");
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(second.path)));
#ifndef _WIN32  // Windows has ACLs, not modes: OutputFilesTest checks those
    EXPECT_EQ(fs::status(second.path).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
    // A destination that does not exist gives an empty path, and the error text includes the
    // system's reason.
    const NewRecoveredRoot missing = CreateRecoveredRoot((dest.Path() / "no").string(), sameSecond);
    EXPECT_TRUE(missing.path.empty());
    EXPECT_NE(missing.error.find("No such file or directory"), std::string::npos) << missing.error;
}

TEST_F(ExportTest, RelativePathsThatWouldLeaveTheRootFail) {
    const fs::path a = m_dir.Write("p/Mail/A/Inbox", Message("a"));
    // A parent step, an empty component, an empty path and a current-directory step are all
    // rejected.
    for (const char* relative : {"Mail/../../Inbox", "Mail/A//Inbox", "", "Mail/."}) {
        EXPECT_FALSE(Export(a, relative, Root())) << relative;
    }
    // None of them may create an Inbox outside the root.
    EXPECT_FALSE(fs::exists(m_dir.Path() / "Inbox"));
}

TEST_F(ExportTest, AMailboxInUseFailsAndCreatesNothing) {
    const fs::path mailbox = m_dir.Write("p/Mail/A/Inbox", Message("a"));
    // The hold keeps the mailbox open as a mail program would. ExportEml must notice this when it
    // opens the source itself.
    const testing_support::CMailProgramHold held(mailbox);
    ASSERT_TRUE(held.IsHeld());
    MailboxSplitter splitter(nullptr);
    // A span is added by hand, so the export has a message to try without splitting the held file.
    splitter.AppendSpan({0, 10});
    const MailboxExportResult result =
        ExportEml(splitter, {mailbox.string(), "Mail/A/Inbox"}, Root(), nullptr);
    EXPECT_EQ(result.outcome, ExportOutcome::SourceUnavailable);
    EXPECT_EQ(result.reason,
              "cannot open " + mailbox.string() + ": the file is in use by another process");
    EXPECT_TRUE(result.outputFolder.empty());
    // The source is checked before any output is made, so a failed mailbox leaves no empty root
    // behind.
    EXPECT_FALSE(fs::exists(Root()));
}

TEST_F(ExportTest, AWriterThatFailsFailsTheMailboxAfterWritingTheOthers) {
    const std::string first = Message("first", 5000);
    const fs::path mailbox = m_dir.Write("p/Mail/A/Inbox", first + Message("2") + Message("3"));
    // The writer's capacity ends 100 bytes before the end of the first message, so that message
    // and every one after it fail.
    testing_support::CFullDiskWriter writer(first.size() -
                                            100);  // the disk fills up inside the first message
    const MailboxExportResult result = ExportMailbox(mailbox, "Mail/A/Inbox", Root(), &writer);
    EXPECT_EQ(result.outcome, ExportOutcome::Incomplete);
    // No message is counted as written. Each one is kept under a .part name instead of its final
    // name.
    EXPECT_EQ(result.messagesWritten, 0u);
    EXPECT_EQ(result.reason,
              "3 of 3 messages could not be written in full (the destination is full); "
              "3 incomplete files are kept with the name ending .eml.part");
    EXPECT_EQ(result.partFiles, 3u);
    // No file with a final name is cut: what could be written keeps a name that shows it.
    const fs::path folder = fs::path(Root()) / "A/Inbox";
    // The first part file holds exactly the bytes that fit before the writer ran out of room.
    EXPECT_EQ(ReadFile(folder / "0.eml.part"), first.substr(0, first.size() - 100));
    EXPECT_TRUE(fs::exists(folder / "1.eml.part"));
    EXPECT_TRUE(fs::exists(folder / "2.eml.part"));
    EXPECT_FALSE(fs::exists(folder / "0.eml"));
}

TEST_F(ExportTest, AnUnreadableSectorIsZeroFilledAndEveryReadableByteKeepsItsOffset) {
    const std::string a = Message("a", 30000);
    const std::string b = Message("b");
    CMemoryReader reader(a + b);
    // The failing byte lies inside the 512-byte sector 9728-10239, and the whole sector is
    // reported and zero-filled.
    reader.FailRange(10000, 10001);
    MailboxSplitter splitter(nullptr);
    // The spans are given by hand, so splitting never reads the failing range.
    splitter.AppendSpan({0, a.size()});
    splitter.AppendSpan({a.size(), b.size()});
    DiskMessageFileWriter writer;
    const MailboxExportResult result =
        ExportEml(splitter, reader, {"/p/Mail/A/Inbox", "Mail/A/Inbox"}, Root(), nullptr, writer);
    // Both messages are written, but only b is whole. The outcome is Damaged, not a failure.
    EXPECT_EQ(result.outcome, ExportOutcome::Damaged);
    EXPECT_EQ(result.reason, "512 bytes unreadable at offset 9728-10239; 1 of 2 messages whole");
    EXPECT_EQ(result.messagesWritten, 2u);
    const fs::path folder = fs::path(Root()) / "A/Inbox";
    EXPECT_EQ(ReadFile(folder / "0.eml"),
              a.substr(0, 9728) + std::string(512, '\0') + a.substr(10240));
    EXPECT_EQ(ReadFile(folder / "1.eml"), b);
}

TEST_F(ExportTest, TheSourceIsNeverChanged) {
    const std::string bytes = Message("a") + Message("b");
    const fs::path mailbox = m_dir.Write("p/Mail/A/Inbox", bytes);
    // The modification time is compared as well as the content, so a rewrite of the same bytes
    // would also be caught.
    const auto before = fs::last_write_time(mailbox);
    ASSERT_TRUE(Export(mailbox, "Mail/A/Inbox", Root()));
    EXPECT_EQ(ReadFile(mailbox), bytes);
    EXPECT_EQ(fs::last_write_time(mailbox), before);
}

}  // namespace

namespace {

// Asks to stop once it has been told of a given number of messages.
class CStopAfter final : public ProgressSink {
public:
    // Counts down once per progress report. A start value of 0 or less asks to stop at once.
    explicit CStopAfter(int messages) : m_left(messages) {}
    void OnProgress(int) override { --m_left; }
    [[nodiscard]] bool StopRequested() const override { return m_left <= 0; }

private:
    int m_left;
};

// Deleted messages waiting for compaction are saved like the others, and counted: the write
// after a failed one and the head read of a message without a status count right as well.
TEST_F(ExportTest, DeletedMessagesAreSavedAndCounted) {
    // substr(33) removes the 33-byte separator line from Message's output, so a status header can
    // be put right after it.
    const std::string deleted = "From - Thu Jan  5 10:00:00 2023\r\nX-Mozilla-Status: 0009\r\n" +
                                Message("gone").substr(33);
    const std::string kept = "From - Thu Jan  5 10:00:00 2023\r\nX-Mozilla-Status: 0001\r\n" +
                             Message("kept").substr(33);
    // The order puts a message without a status after a kept one and repeats the deleted message.
    // Two messages carry status 0009, and they are the two counted as deleted.
    const std::string bytes = deleted + kept + Message("no status") + deleted;
    const fs::path mailbox = m_dir.Write("p/Mail/A/Trash", bytes);
    const MailboxExportResult result = ExportMailbox(mailbox, "Mail/A/Trash", Root());
    EXPECT_TRUE(result.Saved());
    EXPECT_EQ(result.messagesWritten, 4u);
    EXPECT_EQ(result.deletedWritten, 2u);
    // A deleted message is saved byte for byte, including its status header.
    EXPECT_EQ(ReadFile(fs::path(Root()) / "A/Trash/0.eml"), deleted);
}

// A stop between messages keeps every file written whole and names how far the save got.
TEST_F(ExportTest, AStopBetweenMessagesKeepsTheWholeFilesAndSaysHowFarItGot) {
    const std::string first = Message("first");
    // The second message is longer than a block, so it takes more than one block copy to write.
    const std::string second = Message("second", kExportBlockSize + 10);
    const fs::path mailbox =
        m_dir.Write("p/Mail/Local Folders/Inbox", first + second + Message("third"));
    // The stop is asked after the second progress report, so the third message is never started.
    CStopAfter stop(2);
    const MailboxExportResult result =
        ExportMailbox(mailbox, "Mail/Local Folders/Inbox", Root(), nullptr, &stop);
    EXPECT_EQ(result.outcome, ExportOutcome::Stopped);
    EXPECT_EQ(result.messagesWritten, 2u);
    EXPECT_EQ(result.reason, "Stopped by the user; 2 of 3 messages saved");
    const fs::path folder = fs::path(Root()) / "Local Folders/Inbox";
    EXPECT_EQ(ReadFile(folder / "0.eml"), first);
    EXPECT_EQ(ReadFile(folder / "1.eml"), second);
    // Exactly two files exist, so the stop leaves no partial file for the third message.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

}  // namespace
