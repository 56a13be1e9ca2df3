#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "engine/mailbox/CFolderTree.h"
#include "engine/mailbox/MailboxSplitter.h"
#include "engine/mailbox/RecoveredRoot.h"
#include "engine/mailbox/SaveWalk.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CProgressRecorder;
using testing_support::CTempDir;
using testing_support::ReadFile;

std::string Messages(const std::string& name, int count) {
    std::string out = "stray bytes before the first separator\r\n";
    for (int i = 0; i < count; ++i) {
        out += "From - Sat Jan 03 01:05:34 1996\r\nSubject: " + name + " " + std::to_string(i) +
               "\r\n\r\nbody quoting From - mid-line\r\n\r\n";
    }
    return out;
}

// A profile as Thunderbird lays it out: local folders with sub-folders, a POP account, an IMAP
// account whose server folder has only an index, and files that are not mail.
class SaveWalkTest : public testing::Test {
protected:
    void SetUp() override {
        const std::map<std::string, int> mailboxes = {
            {"Mail/Local Folders/Inbox", 3},
            {"Mail/Local Folders/Inbox.sbd/Work", 2},
            {"Mail/Local Folders/Inbox.sbd/Work.sbd/2023", 1},
            {"Mail/Local Folders/Trash", 0},
            {"Mail/Local Folders/Unsent Messages", 1},
            {"Mail/pop.example.org/Inbox", 4},
            {"ImapMail/imap.example.org/INBOX", 2},
            {"ImapMail/imap.example.org/Sent", 1},
        };
        for (const auto& [path, count] : mailboxes) {
            m_profile.Write("p/" + path, count == 0 ? std::string() : Messages(path, count));
            m_profile.Write("p/" + path + ".msf", "// <!-- <mdb:mork:z v=\"1.4\"/> -->");
        }
        m_profile.Write("p/ImapMail/other.example.org/INBOX.msf", "");
        m_profile.Write("p/prefs.js", "");
        m_tree.LoadFolder((m_profile.Path() / "p").string());
    }

    CTempDir m_profile;
    CTempDir m_dest;
    CFolderTree m_tree;
};

TEST_F(SaveWalkTest, AWholeProfileExportsEveryMailboxInItsMirroredFolder) {
    m_tree.Tick(m_tree.Root());
    const std::string root = BuildRecoveredRootFolder(m_dest.Path().string(), [] {
        return ClockTime{9, 5, 7};
    });
    std::vector<SaveLogRow> rows;
    CProgressRecorder log;
    SaveWalkHooks hooks;
    hooks.exportProgress = &log;
    hooks.addLogRow = [&](const SaveLogRow& row) { rows.push_back(row); };
    const auto mailboxes = m_tree.CheckedMailboxes();
    ASSERT_EQ(mailboxes.size(), 8u);
    const SaveWalkResult result = SaveCheckedMailboxes(mailboxes, root, hooks);
    EXPECT_TRUE(result.AllSaved());
    EXPECT_EQ(result.rows.size(), rows.size()) << "the rows returned are the rows reported";

    ASSERT_EQ(rows.size(), mailboxes.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(mailboxes[i].relativePath);
        EXPECT_EQ(rows[i].mailbox, mailboxes[i].relativePath) << "rows follow the tree order";
        EXPECT_EQ(rows[i].outputFolder, root);
        EXPECT_TRUE(rows[i].success);
        EXPECT_EQ(rows[i].outcome, ExportOutcome::Saved);
        EXPECT_EQ(result.rows[i].mailbox, rows[i].mailbox);
        // The files concatenate to the mailbox, text before the first separator included.
        const std::string rel = mailboxes[i].relativePath;
        const fs::path folder = fs::path(root) / rel.substr(rel.find('/') + 1);
        ASSERT_TRUE(fs::is_directory(folder));
        EXPECT_EQ(fs::path(rows[i].mailboxFolder).generic_string(), folder.generic_string());
        std::string joined;
        for (int n = 0; fs::exists(folder / (std::to_string(n) + ".eml")); ++n) {
            joined += ReadFile(folder / (std::to_string(n) + ".eml"));
        }
        const std::string source = ReadFile(mailboxes[i].path);
        const size_t first = source.find_first_not_of(" \t\r\n");
        EXPECT_EQ(joined, first == std::string::npos ? std::string() : source.substr(first));
    }
    EXPECT_TRUE(fs::exists(m_dest.Path() / "Brivane_Thunderbird_Recovered_Emails_9_5_7" /
                           "Local Folders/Inbox.sbd/Work.sbd/2023/0.eml"));
    EXPECT_FALSE(log.percents.empty());
    // Text before a first separator is a message of its own.
    EXPECT_EQ(result.TotalsText(), "Saved 8 of 8 mailboxes, 21 messages");
}

TEST(SaveWalkTotals, CountMailboxesAndMessagesInWords) {
    SaveWalkResult result;
    result.rows.resize(10);
    for (size_t i = 0; i < 9; ++i) {
        result.rows[i].success = true;
        result.rows[i].messagesWritten = 137;
    }
    result.rows[9].messagesWritten = 1;
    EXPECT_EQ(result.TotalsText(), "Saved 9 of 10 mailboxes, 1,234 messages");
    result.rows[2].deletedWritten = 30;
    result.rows[9].deletedWritten = 1;  // a failed mailbox's saved messages count too
    result.rows[4].deletedWritten = 1'000;
    EXPECT_EQ(result.TotalsText(), "Saved 9 of 10 mailboxes, 1,234 messages (1,031 deleted)");
    result.rows[3].warning = "2 of 137 messages damaged";
    EXPECT_EQ(result.TotalsText(),
              "Saved 9 of 10 mailboxes, 1,234 messages (1,031 deleted); 1 mailbox with warnings");
    result.rows.resize(1);
    result.rows[0].messagesWritten = 1;
    result.rows[0].deletedWritten = 0;
    EXPECT_EQ(result.TotalsText(), "Saved 1 of 1 mailbox, 1 message");
    EXPECT_TRUE(result.AllWhole());
}

// What a broken store still holds is saved and said: a compaction's leftover beside its folder
// under a name that says so, a message folder's unfinished messages with a warning, a mailbox
// with a zero block with a warning; a photo named like a mailbox is refused and nothing written.
TEST(SaveWalkRecovery, LeftoversAreSavedDamageWarnsAndNonMailIsRefused) {
    CTempDir profile;
    CTempDir dest;
    const std::string mail = "From - Mon Jan 01 00:00:00 2024\nSubject: a\n\nbody\n";
    profile.Write("p/Mail/Local Folders/.compact-temp/Inbox.original", mail + mail);
    profile.Write("p/Mail/Local Folders/Drafts/cur/1", "Subject: whole\n\nx\n");
    profile.Write("p/Mail/Local Folders/Drafts/tmp/2", "Subject: cut sh");
    profile.Write("p/Mail/Local Folders/Photo", std::string("\xFF\xD8\xFF\xE0", 4) + "JFIF");
    profile.Write("p/Mail/Local Folders/Sent",
                  mail + "Subject: b\n\n" + std::string(4096, '\0') + "Subject: c\n\nafter\n");
    CFolderTree tree;
    tree.LoadFolder((profile.Path() / "p").string());
    tree.Tick(tree.Root());
    const std::string root = (dest.Path() / "out").string();
    const SaveWalkResult result = SaveCheckedMailboxes(tree.CheckedMailboxes(), root, {});
    std::map<std::string, const SaveLogRow*> rows;
    for (const SaveLogRow& row : result.rows) {
        rows[row.mailbox] = &row;
    }
    ASSERT_EQ(rows.size(), 4u);

    const SaveLogRow& leftover = *rows.at("Mail/Local Folders/.compact-temp/Inbox.original");
    EXPECT_TRUE(leftover.success);
    EXPECT_EQ(leftover.reason, "left by an interrupted compaction");
    EXPECT_EQ(leftover.warning, "");
    EXPECT_TRUE(
        fs::exists(fs::path(root) / "Local Folders/Inbox.original (from .compact-temp)/1.eml"));

    const SaveLogRow& drafts = *rows.at("Mail/Local Folders/Drafts");
    EXPECT_TRUE(drafts.success);
    EXPECT_EQ(drafts.messagesWritten, 2u);
    EXPECT_EQ(drafts.warning, "1 of 2 messages possibly incomplete (found in tmp/)");

    const SaveLogRow& photo = *rows.at("Mail/Local Folders/Photo");
    EXPECT_FALSE(photo.success);
    EXPECT_EQ(photo.reason, "not a mailbox: the file looks like a JPEG image");
    EXPECT_FALSE(fs::exists(fs::path(root) / "Local Folders/Photo"));

    const SaveLogRow& sent = *rows.at("Mail/Local Folders/Sent");
    EXPECT_TRUE(sent.success);
    EXPECT_NE(sent.warning.find("damaged"), std::string::npos) << sent.warning;

    EXPECT_FALSE(result.AllWhole());
    EXPECT_EQ(result.MailboxesWithWarnings(), 2u);
    EXPECT_NE(result.TotalsText().find("; 2 mailboxes with warnings"), std::string::npos)
        << result.TotalsText();
}

// The destination is checked before anything is written, and refused in words.
TEST_F(SaveWalkTest, ADestinationThatCannotHoldTheSaveIsRefusedUpFront) {
    m_tree.Tick(m_tree.Root());
    const auto mailboxes = m_tree.CheckedMailboxes();
    EXPECT_EQ(CheckSaveDestination(m_dest.Path().string(), mailboxes), "");
    const std::string missing = (m_dest.Path() / "missing").string();
    EXPECT_EQ(CheckSaveDestination(missing, mailboxes),
              "the destination " + missing + " is not an existing folder");
    // A sparse mailbox larger than the free space here.
    const fs::path huge = m_profile.Path() / "huge";
    m_profile.Write("huge", "From - x\r\n");
    ASSERT_TRUE(testing_support::ResizeSparse(
        huge, fs::space(m_dest.Path()).available + (uint64_t{1} << 30)));
    const std::string reason = CheckSaveDestination(
        m_dest.Path().string(), {{huge.string(), huge.string(), MailboxKind::PickedFile}});
    EXPECT_NE(reason.find(" free; the ticked mailboxes need "), std::string::npos) << reason;
    EXPECT_TRUE(fs::is_empty(m_dest.Path()));
}

// A FIFO is reported as what it is and never opened (opening one waits for a writer).
TEST_F(SaveWalkTest, ANonRegularFileIsAFailRowWithItsReason) {
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs in the file system are POSIX; Windows has no such file";
#else
    const fs::path fifo = m_profile.Path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string root = (m_dest.Path() / "out").string();
    const SaveWalkResult result =
        SaveCheckedMailboxes({{fifo.string(), fifo.string(), MailboxKind::PickedFile}}, root, {});
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_FALSE(result.rows[0].success);
    EXPECT_EQ(result.rows[0].reason, "cannot open " + fifo.string() + ": not a regular file");
    EXPECT_EQ(result.TotalsText(), "Saved 0 of 1 mailbox, 0 messages");
#endif
}

TEST_F(SaveWalkTest, AFolderThatCouldNotBeListedIsAFailRowNamingIt) {
    const std::string inbox = (m_profile.Path() / "p/Mail/Local Folders/Inbox").string();
    const std::vector<MailboxRef> mailboxes = {
        {(m_profile.Path() / "p/Mail/Local Folders/Inbox.sbd").string(),
         "Mail/Local Folders/Inbox.sbd", MailboxKind::ProfileMailbox,
         "folder unreadable: permission denied"},
        {inbox, "Mail/Local Folders/Inbox"}};
    const std::string root = (m_dest.Path() / "out").string();
    EXPECT_EQ(CheckSaveDestination(m_dest.Path().string(), mailboxes), "");
    const SaveWalkResult result = SaveCheckedMailboxes(mailboxes, root, {});
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_FALSE(result.rows[0].success);
    EXPECT_EQ(result.rows[0].mailbox, "Mail/Local Folders/Inbox.sbd");
    EXPECT_EQ(result.rows[0].reason, "folder unreadable: permission denied");
    EXPECT_EQ(result.rows[0].outcome, ExportOutcome::SourceUnavailable);
    EXPECT_TRUE(result.rows[1].success);
    EXPECT_FALSE(fs::exists(fs::path(root) / "Local Folders/Inbox.sbd"))
        << "nothing is made for a folder that could not be listed";
    EXPECT_EQ(result.TotalsText(), "Saved 1 of 2 mailboxes, 4 messages");
}

TEST_F(SaveWalkTest, AMailboxInUseFailsItsRowAndTheOthersAreSaved) {
    m_tree.Tick(m_tree.Root());
    const auto mailboxes = m_tree.CheckedMailboxes();
    const std::string busy = (m_profile.Path() / "p/Mail/Local Folders/Inbox").string();
    const testing_support::CMailProgramHold held(busy);
    ASSERT_TRUE(held.IsHeld());
    std::map<std::string, bool> outcome;
    SaveWalkHooks hooks;
    hooks.addLogRow = [&](const SaveLogRow& row) { outcome[row.mailbox] = row.success; };
    const std::string root = (m_dest.Path() / "out").string();
    const SaveWalkResult result = SaveCheckedMailboxes(mailboxes, root, hooks);
    EXPECT_FALSE(result.AllSaved());
    const auto busyRow = std::find_if(
        result.rows.begin(), result.rows.end(),
        [](const SaveLogRow& row) { return row.mailbox == "Mail/Local Folders/Inbox"; });
    ASSERT_NE(busyRow, result.rows.end());
    EXPECT_EQ(busyRow->outcome, ExportOutcome::SourceUnavailable);
    EXPECT_EQ(busyRow->outputFolder, root) << "the row names where the mailbox would go";
    EXPECT_EQ(busyRow->reason, "cannot open " + busy + ": the file is in use by another process");
    EXPECT_EQ(outcome.size(), mailboxes.size());
    EXPECT_FALSE(outcome["Mail/Local Folders/Inbox"]);
    EXPECT_TRUE(outcome["Mail/Local Folders/Inbox.sbd/Work"]);
    EXPECT_FALSE(fs::exists(fs::path(root) / "Local Folders/Inbox"));
}

TEST_F(SaveWalkTest, ASaveAfterAClearFindsNothing) {
    m_tree.Tick(m_tree.Root());
    m_tree.Clear();
    int rows = 0;
    SaveWalkHooks hooks;
    hooks.addLogRow = [&](const SaveLogRow&) { ++rows; };
    EXPECT_TRUE(
        SaveCheckedMailboxes(m_tree.CheckedMailboxes(), m_dest.Path().string(), hooks).AllSaved());
    EXPECT_EQ(rows, 0);
    EXPECT_TRUE(fs::is_empty(m_dest.Path()));
}

}  // namespace
