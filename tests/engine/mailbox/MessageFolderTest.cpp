/*
 * Checks the one-file-per-message store, where each message is its own file under cur/, new/ or
 * tmp/ of its mailbox folder. The fixture builds a small profile with such an Inbox, a sub-folder
 * in Inbox.sbd, an mbox Trash and .msf index files. The tests then go through the folder tree
 * (CFolderTree), the message listing (ListMessageFiles, MailboxMessages) and the two save paths
 * (SaveCheckedMailboxes, ExportMessageFolder). The name order and the index-file refusal are first
 * checked on plain strings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "engine/mailbox/CFolderTree.h"
#include "engine/mailbox/MailboxMessages.h"
#include "engine/mailbox/MessageFileWriter.h"
#include "engine/mailbox/MessageFolder.h"
#include "engine/mailbox/MessageFolderExport.h"
#include "engine/mailbox/SaveWalk.h"
#include "engine/mime/CMessageSummary.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CTempDir;
using testing_support::ReadFile;
using Texts = std::vector<std::string>;

// Digit runs compare by value, so 9 comes before 10 and 100. When the values tie, 01 comes before
// 1, and the shorter 9 comes before 9.eml and 9x.
TEST(MessageFileNameOrder, ComparesDigitRunsAsNumbers) {
    Texts names = {"10", "9", "b", "a10", "a9", "100", "1", "01", "a", "9x", "9.eml"};
    std::sort(names.begin(), names.end(), MessageFileNameLess);
    EXPECT_EQ(names, (Texts{"01", "1", "9", "9.eml", "9x", "10", "100", "a", "a9", "a10", "b"}));
}

TEST(IndexFile, IsRefusedWithTheReasonWhateverItsCase) {
    // The case of the .msf extension does not matter, and the refusal names the file to pick
    // instead.
    for (const std::string path : {"/p/Inbox.msf", "/p/Trash.MSF", "Sent.Msf"}) {
        EXPECT_TRUE(IsIndexFileName(path)) << path;
        EXPECT_NE(RefusedMailboxReason(path).find(
                      "an index file; it holds no messages \u2014 pick the file of the same name "
                      "without .msf"),
                  std::string::npos)
            << path;
    }
    // Only the final extension counts: .msf inside a folder name, a bare .msf name, or .msf
    // followed by another extension is not an index file.
    for (const std::string path : {"/p/Inbox", "/p.msf/Inbox", "/p/.msf", "/p/Inbox.msf.bak"}) {
        EXPECT_FALSE(IsIndexFileName(path)) << path;
        EXPECT_EQ(RefusedMailboxReason(path), "") << path;
    }
}

// A profile kept in the one-file-per-message store: Inbox holds 9 and 10 (10 sorts after 9 as
// a number, before it as text), its sub-folder Sub lies in Inbox.sbd; Trash is an mbox file
// beside them, with its index.
class MessageFolderTest : public testing::Test {
protected:
    // The byte lengths of these two set the spans expected below, where message 10 starts where
    // message 9 ends.
    static constexpr const char* kNine = "From: nine@example.org\r\nSubject: nine\r\n\r\n9\r\n";
    static constexpr const char* kTen = "From: ten@example.org\r\nSubject: ten\r\n\r\nbody 10\r\n";

    void SetUp() override {
        m_dir.Write("p/Mail/Local/Inbox/cur/10", kTen);
        m_dir.Write("p/Mail/Local/Inbox/cur/9", kNine);
        // A directory inside cur/; the Count() of 2 below shows it is not taken as a message.
        fs::create_directories(m_dir.Path() / "p/Mail/Local/Inbox/cur/not-a-message");
        fs::create_directories(m_dir.Path() / "p/Mail/Local/Inbox/tmp");
        m_dir.Write("p/Mail/Local/Inbox.sbd/Sub/cur/1", "Subject: sub\r\n\r\n");
        // Index files sit beside each mailbox and must not become mailboxes in the tree.
        m_dir.Write("p/Mail/Local/Inbox.msf", "");
        m_dir.Write("p/Mail/Local/Trash", "From - x\r\nSubject: t\r\n\r\n");
        m_dir.Write("p/Mail/Local/Trash.msf", "");
        m_inbox = (m_dir.Path() / "p/Mail/Local/Inbox").string();
    }

    CTempDir m_dir;
    CTempDir m_dest;
    std::string m_inbox;
};

TEST_F(MessageFolderTest, TreeShowsTheFolderAsAMailboxWithItsSubFoldersBelowIt) {
    CFolderTree tree;
    tree.LoadFolder((m_dir.Path() / "p").string());
    Texts mailboxes;
    Texts folders;
    for (size_t i = 0; i < tree.ItemCount(); ++i) {
        const auto id = static_cast<CFolderTree::ItemId>(i);
        const auto& item = tree.GetItem(id);
        (item.kind == CFolderTree::Kind::Mailbox ? mailboxes : folders)
            .push_back(tree.GetItemPath(id));
        // Its children come from NAME.sbd, never from its cur/, new/ or tmp/.
        for (const CFolderTree::ItemId child : item.children) {
            // Only a mailbox's children are checked, and each must lie under NAME.sbd/.
            if (item.kind == CFolderTree::Kind::Mailbox) {
                EXPECT_TRUE(tree.GetItemPath(child).starts_with(tree.GetItemPath(id) + ".sbd/"))
                    << tree.GetItemPath(child);
            }
        }
    }
    std::sort(mailboxes.begin(), mailboxes.end());
    EXPECT_EQ(mailboxes,
              (Texts{"Mail/Local/Inbox", "Mail/Local/Inbox.sbd/Sub", "Mail/Local/Trash"}));
    // cur/ must not appear as a folder item either.
    EXPECT_EQ(std::count(folders.begin(), folders.end(), "Mail/Local/Inbox/cur"), 0);
}

TEST_F(MessageFolderTest, ListsTheFilesInNumberOrderAndReadsEachWhole) {
    MailboxMessages messages;
    std::string reason;
    ASSERT_TRUE(messages.Open(m_inbox, nullptr, reason)) << reason;
    EXPECT_TRUE(messages.IsMessageFolder());
    ASSERT_EQ(messages.Count(), 2u);
    const uint64_t nine = std::string(kNine).size();
    // Offsets treat the files as laid end to end in listing order: file 9 at 0, and file 10 at
    // file 9's length.
    EXPECT_EQ(messages.Spans()[0], (MessageSpan{0, nine}));
    EXPECT_EQ(messages.Spans()[1], (MessageSpan{nine, std::string(kTen).size()}));

    CMessageSummary summary;
    MessageSpan span;
    // Returns the open file of the second message and fills span for reading it. A null return
    // means failure, and FailureText then says why.
    const FileHandle* file = messages.Message(1, span);
    ASSERT_NE(file, nullptr) << messages.FailureText();
    // Light mode is enough for the subject, while the plain body needs Full.
    summary.Load(*file, span, SummaryMode::Light);
    EXPECT_EQ(summary.SubjectText(), "ten");
    summary.Load(*file, span, SummaryMode::Full);
    EXPECT_EQ(summary.PlainBody(), "body 10\r\n");
}

// A crash leaves a message in tmp/ before Thunderbird moves it to cur/; new/ holds whole ones.
TEST_F(MessageFolderTest, NewAndTmpFollowCurAndTmpIsMarkedPossiblyIncomplete) {
    m_dir.Write("p/Mail/Local/Inbox/new/2", "Subject: new\r\n\r\n");
    m_dir.Write("p/Mail/Local/Inbox/tmp/11", "Subject: cut");
    m_dir.Write("p/Mail/Local/Outbox/new/1", "Subject: only new\r\n\r\n");
    std::vector<MessageFile> files;
    ASSERT_TRUE(ListMessageFiles(m_inbox, files));
    Texts order;
    for (const MessageFile& file : files) {
        order.push_back(fs::path(file.path).parent_path().filename().string() + "/" + file.name +
                        (file.possiblyIncomplete ? " (tmp)" : ""));
    }
    // cur/ comes first, then new/, then tmp/, each in number order. Only files from tmp/ carry
    // possiblyIncomplete.
    EXPECT_EQ(order, (Texts{"cur/9", "cur/10", "new/2", "tmp/11 (tmp)"}));
    MailboxMessages messages;
    std::string reason;
    ASSERT_TRUE(messages.Open(m_inbox, nullptr, reason)) << reason;
    ASSERT_EQ(messages.Count(), 4u);
    EXPECT_FALSE(messages.Spans()[2].damaged);
    // The message from tmp/ gets a damaged span, while the one from new/ does not.
    EXPECT_TRUE(messages.Spans()[3].damaged);
    // A folder with new/ and no cur/ is a message folder too.
    const std::string outbox = (m_dir.Path() / "p/Mail/Local/Outbox").string();
    EXPECT_TRUE(IsMessageFolder(outbox));
    files.clear();
    ASSERT_TRUE(ListMessageFiles(outbox, files));
    EXPECT_EQ(files.size(), 1u);
}

TEST_F(MessageFolderTest, SaveCopiesEachFileByteForByteInNameOrder) {
    CFolderTree tree;
    tree.LoadFolder((m_dir.Path() / "p").string());
    tree.SetTicked(tree.Root(), true);
    const std::string root = (m_dest.Path() / "out").string();
    const SaveWalkResult result = SaveCheckedMailboxes(tree.CheckedMailboxes(), root, {});
    // Ticking the root gives three rows: Inbox, Inbox.sbd/Sub and Trash.
    ASSERT_EQ(result.rows.size(), 3u);
    EXPECT_TRUE(result.AllSaved());
    // Files are renamed by their position in name order, so cur/9 becomes 0.eml and cur/10 becomes
    // 1.eml. The directory inside cur/ yields no 2.eml.
    EXPECT_EQ(ReadFile(root + "/Local/Inbox/0.eml"), kNine);
    EXPECT_EQ(ReadFile(root + "/Local/Inbox/1.eml"), kTen);
    EXPECT_FALSE(fs::exists(root + "/Local/Inbox/2.eml"));
    EXPECT_EQ(ReadFile(root + "/Local/Inbox.sbd/Sub/0.eml"), "Subject: sub\r\n\r\n");
}

TEST_F(MessageFolderTest, AnUnreadableMessageFileFailsTheMailboxWithItsReason) {
    // Tests run as root, which reads every file: the opener is the seam.
    MessageFolderReader reader([](const std::string& path) {
        // The opener fails only for cur/10, setting errno as a denied open would, and opens every
        // other path as usual.
        if (path.ends_with("/cur/10")) {
            errno = EACCES;
            return FileHandle();
        }
        return OpenFile(path, OpenKind::Raw);
    });
    DiskMessageFileWriter writer;
    const MailboxRef mailbox{m_inbox, "Mail/Local/Inbox", MailboxKind::ProfileMailbox};
    const std::string root = (m_dest.Path() / "out").string();
    const MailboxExportResult result = ExportMessageFolder(reader, mailbox, root, nullptr, writer);
    // One unreadable file makes the mailbox Damaged, yet the other message is still written.
    EXPECT_EQ(result.outcome, ExportOutcome::Damaged);
    EXPECT_EQ(result.messagesWritten, 1u);
    EXPECT_NE(result.reason.find(m_inbox + "/cur/10"), std::string::npos) << result.reason;
    // "ermission" matches both "Permission" and "permission" in the errno text.
    EXPECT_NE(result.reason.find("ermission denied"), std::string::npos) << result.reason;
    EXPECT_EQ(ReadFile(root + "/Local/Inbox/0.eml"), kNine);
}

TEST_F(MessageFolderTest, AnEmptyFolderSavesNothingAndSucceeds) {
    fs::create_directories(m_dir.Path() / "empty/cur");
    MailboxMessages messages;
    std::string reason;
    ASSERT_TRUE(messages.Open((m_dir.Path() / "empty").string(), nullptr, reason));
    // A cur/ with no files yields zero messages, and the mailbox still counts as saved.
    EXPECT_EQ(messages.Count(), 0u);
    const MailboxRef mailbox{(m_dir.Path() / "empty").string(), "Mail/empty",
                             MailboxKind::ProfileMailbox};
    const MailboxExportResult result =
        ExportMessageFolder(mailbox, (m_dest.Path() / "out").string(), nullptr);
    EXPECT_TRUE(result.Saved()) << result.reason;
    EXPECT_EQ(result.messagesWritten, 0u);
}

TEST_F(MessageFolderTest, APickedIndexFileIsAFailRowAndNeverOpened) {
    const std::string index = (m_dir.Path() / "p/Mail/Local/Trash.msf").string();
    MailboxMessages messages;
    std::string reason;
    // Open refuses an index file by its name and returns the same reason that RefusedMailboxReason
    // gives.
    EXPECT_FALSE(messages.Open(index, nullptr, reason));
    EXPECT_EQ(reason, RefusedMailboxReason(index));

    const std::string root = (m_dest.Path() / "out").string();
    const SaveWalkResult result =
        SaveCheckedMailboxes({{index, index, MailboxKind::PickedFile}}, root, {});
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_FALSE(result.rows[0].success);
    EXPECT_EQ(result.rows[0].reason, RefusedMailboxReason(index));
    // A refused row writes nothing, so not even the output root is created.
    EXPECT_FALSE(fs::exists(root));
}

}  // namespace
