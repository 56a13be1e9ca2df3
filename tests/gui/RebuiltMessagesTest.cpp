/*
 * Tests how messages lost from a mailbox are rebuilt from the profile's SQLite search database,
 * and how they are shown and saved. Each test copies a fixture profile into a temporary folder. It
 * then damages the Inbox by cutting the file to 20000 bytes, or by removing the mailbox with or
 * without its .msf. It drives the recovery page's list, tree and preview, the save jobs, the save
 * dialog and the saving log, and checks the rebuilt and index-only marks, the preview text, the
 * written files and the log's rows and totals. A model tester watches the message list model for
 * the whole test and fails at once on any breach.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QTableWidget>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/indexes/IndexLedger.h"
#include "engine/indexes/RebuiltMessage.h"
#include "engine/indexes/SearchDatabase.h"
#include "gui/app/SaveCommand.h"
#include "gui/desktop/CMessageBox.h"
#include "gui/recovery/CDlgEmailSaveOption.h"
#include "gui/recovery/CMailBodyView.h"
#include "gui/recovery/CMessageListModel.h"
#include "gui/recovery/FolderTreeView.h"
#include "gui/recovery/MessageHeaderPane.h"
#include "gui/recovery/MessageListView.h"
#include "gui/recovery/MessageSaveJob.h"
#include "gui/recovery/PreviewController.h"
#include "gui/recovery/RecoveryPage.h"
#include "gui/recovery/SaveJob.h"
#include "gui/recovery/SavingLogDialog.h"
#include "tests/gui/ShellStandIn.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CTempDir;
using testing_support::FixturePath;
using testing_support::ReadFile;

// Both paths are relative to the profile. Work lies in Inbox.sbd, so ticking the Inbox ticks Work
// with it.
constexpr const char* kInbox = "Mail/Local Folders/Inbox";
constexpr const char* kWork = "Mail/Local Folders/Inbox.sbd/Work";

// Converts bytes as UTF-8 using their explicit length, so the view need not end in a null, and
// notes kept as bytes can be compared with QStrings.
QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Thunderbird's own profile (Inbox of 31 messages, Work of 8, both with their .msf, and the
// search database that indexed all 39), whose Inbox each test damages.
class RebuiltMessagesTest : public testing::Test {
protected:
    void SetUp() override {
        // The check comes before the copy, so a build without SQLite skips the test without
        // touching the disk.
        if (!SearchDatabaseAvailable()) {
            GTEST_SKIP() << "this build has no SQLite";
        }
        // The copy goes into the temporary folder, so the damage each test does never reaches the
        // fixture.
        fs::copy(fs::path(FixturePath("indexes/profile")), Profile(), fs::copy_options::recursive);
        m_page.resize(1000, 600);
        m_page.show();
        // Showing the page and running pending events gives the widgets their geometry before any
        // click relies on visualRect.
        QTest::qWait(0);
    }

    [[nodiscard]] fs::path Profile() const { return m_dir.Path() / "profile"; }
    [[nodiscard]] MailboxRef Mailbox(const char* relative) const {
        // The relative part is what the saving log later shows as the item, for example kInbox.
        return {(Profile() / relative).string(), relative, MailboxKind::ProfileMailbox};
    }
    void OpenInbox() { m_page.OpenMailbox(Mailbox(kInbox)); }
    [[nodiscard]] const MessageRow& Row(int row) const { return m_page.List()->Model()->Row(row); }
    [[nodiscard]] int RowCount() const { return m_page.List()->Model()->rowCount(); }
    void ClickRow(int row) {
        MessageListView* list = m_page.List();
        // Clicks the centre of column 1 of the row, then waits up to 5000 ms for the preview to
        // finish loading.
        const QRect rect = list->visualRect(list->model()->index(row, 1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTRY_VERIFY_WITH_TIMEOUT(!list->Preview()->IsBusy(), 5000);
    }
    // The search database's bodies of the messages with subject, for telling a preview right.
    [[nodiscard]] std::vector<std::string> BodiesWithSubject(const QString& subject) const {
        // Several messages can share a subject, so every matching body is returned and any one of
        // them may match the preview.
        const SearchDatabase db =
            ReadSearchDatabase((Profile() / "global-messages-db.sqlite").string());
        std::vector<std::string> bodies;
        for (const SearchIndexedMessage& message : db.messages) {
            if (Text(message.subject) == subject) {
                bodies.push_back(message.body);
            }
        }
        return bodies;
    }
    // The body pane shows the mark, then the text the search database kept of the message.
    void ExpectRebuiltPreview(int row) {
        ClickRow(row);
        EXPECT_EQ(m_page.Header()->SubjectText(), Row(row).subject) << row;
        const QString body = m_page.Body()->toPlainText();
        EXPECT_TRUE(body.startsWith("[" + Text(kRebuiltNote) + "]")) << body.toStdString();
        bool found = false;
        for (const std::string& text : BodiesWithSubject(Row(row).subject)) {
            // Only the first 30 characters are compared, with runs of whitespace collapsed on both
            // sides, so line breaks that differ between the database text and the pane do not
            // break the match.
            const QString start = Text(text).left(30).simplified();
            found = found || body.simplified().contains(start);
        }
        EXPECT_TRUE(found) << row << ": " << body.toStdString();
    }

    // The page's tree loaded from the profile, then a click on the tick box of each mailbox at
    // these paths in turn (a mailbox ticks its sub-folders with it; a click unticks a ticked one).
    void TickInTree(const std::vector<std::string>& paths) {
        FolderTreeView* tree = m_page.Tree();
        // The tree is loaded again on each call before the clicks.
        tree->LoadFolder(Profile().string());
        for (const std::string& path : paths) {
            CFolderTree::ItemId item = CFolderTree::kNoItem;
            for (size_t i = 0; i < tree->Tree().ItemCount(); ++i) {
                const auto id = static_cast<CFolderTree::ItemId>(i);
                // The root is never taken, even if its path matches.
                if (tree->Tree().GetItemPath(id) == path && id != tree->Tree().Root()) {
                    item = id;
                }
            }
            ASSERT_NE(item, CFolderTree::kNoItem) << path;
            const QModelIndex index = tree->IndexOfItem(item);
            // Scrolling first keeps the tick box inside the viewport, so the click lands on it.
            tree->scrollTo(index);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                              tree->TickBoxRect(index).center());
        }
    }
    // Saves what the shell says is ticked, as the Save command hands it to the saving log.
    void SaveTicked(SavingLogDialog*& out, const fs::path& root) {
        SaveRequest request{m_shell.CheckedMailboxes(), root.string()};
        request.indexOnly = m_shell.CheckedIndexOnlyMailboxes();
        // The dialog is kept in m_log so it outlives this helper. out is set only after the wait
        // succeeds, so a failed wait leaves it null, which callers check.
        m_log = std::make_unique<SavingLogDialog>(m_shell, nullptr, root.string(),
                                                  std::make_unique<SaveJob>(request));
        m_log->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_log->IsComplete(); }, 10000));
        out = m_log.get();
    }

    CTempDir m_dir;
    testing_support::CShellStandIn m_shell;
    std::unique_ptr<SavingLogDialog> m_log;
    // m_page comes after m_shell, which it uses, and m_tester comes after m_page, whose list model
    // it watches.
    RecoveryPage m_page{m_shell, nullptr};
    QAbstractItemModelTester m_tester{m_page.List()->model(),
                                      QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(RebuiltMessagesTest, ATruncatedMailboxListsItsLostRowsWithTheTextTheSearchIndexKept) {
    // Cutting the file to 20000 bytes keeps 18 of the 31 messages whole; the other 13 rows must
    // come from the indexes.
    fs::resize_file(Profile() / kInbox, 20000);
    OpenInbox();
    ASSERT_EQ(RowCount(), 31);
    const int kept = 18;  // the messages before the cut
    for (int row = 0; row < kept; ++row) {
        EXPECT_FALSE(Row(row).indexOnly) << row;
    }
    for (int row = kept; row < 31; ++row) {
        EXPECT_TRUE(Row(row).indexOnly && Row(row).rebuilt) << row;
        // Rows whose message is gone from the file carry the found note, not the plain rebuilt
        // note.
        EXPECT_EQ(Row(row).note, Text(kIndexOnlyFoundNote)) << row;
        EXPECT_NE(Row(row).subject, "Unknown") << row;
    }
    // The first lost row and the last row are both checked.
    ExpectRebuiltPreview(kept);
    ExpectRebuiltPreview(30);

    // Saved on its own, a rebuilt message says what it is.
    const QString path = QString::fromStdString((m_dir.Path() / "one.eml").string());
    // Saves the first lost row alone to one.eml; the finished signal sets the flag that the wait
    // polls.
    MessageSaveJob save(m_page.Mailbox(), Row(kept).index, path);
    bool finished = false;
    QObject::connect(&save, &WorkerJob::finished, [&] { finished = true; });
    save.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 5000));
    EXPECT_TRUE(save.Error().isEmpty()) << save.Error().toStdString();
    EXPECT_TRUE(
        ReadFile(m_dir.Path() / "one.eml").starts_with("X-Mailvane-Rebuilt: search-index\r\n"));
}

TEST_F(RebuiltMessagesTest, AMailboxGoneWithItsIndexIsRebuiltFromTheSearchIndexAlone) {
    // With both the mailbox and its .msf gone, all 31 rows come from the search database alone and
    // carry kRebuiltNote.
    fs::remove(Profile() / kInbox);
    fs::remove(Profile() / "Mail/Local Folders/Inbox.msf");
    OpenInbox();
    EXPECT_TRUE(m_page.ListNote().isEmpty()) << m_page.ListNote().toStdString();
    ASSERT_EQ(RowCount(), 31);
    int invitation = -1;
    for (int row = 0; row < 31; ++row) {
        EXPECT_TRUE(Row(row).rebuilt) << row;
        EXPECT_EQ(Row(row).note, Text(kRebuiltNote)) << row;
        EXPECT_NE(Row(row).from, "Unknown") << row;
        if (Row(row).subject.startsWith("Invitation: Budget review")) {
            invitation = row;
        }
    }
    ASSERT_GE(invitation, 0);
    EXPECT_TRUE(Row(invitation).hasAttachments);
    ExpectRebuiltPreview(invitation);
    // The rebuilt body lists the attachment names the search database kept.
    EXPECT_TRUE(m_page.Body()->toPlainText().contains("invite.ics"))
        << "the attachment names the search index listed";
}

TEST_F(RebuiltMessagesTest, AFolderOnlyTheSearchIndexRemembersIsInTheTreeAndListsItsMessages) {
    fs::remove(Profile() / kInbox);
    fs::remove(Profile() / "Mail/Local Folders/Inbox.msf");
    FolderTreeView* tree = m_page.Tree();
    tree->LoadFolder(Profile().string());
    QAbstractItemModel* model = tree->model();
    // Walks first children from the top: the first row's child, then its first child, which must
    // be Local Folders.
    const QModelIndex mail = model->index(0, 0, model->index(0, 0));
    const QModelIndex local = model->index(0, 0, mail);
    ASSERT_EQ(local.data().toString(), "Local Folders");
    QModelIndex inbox;
    for (int row = 0; row < model->rowCount(local); ++row) {
        // Matching "Inbox " with a space picks the Inbox entry whose label carries the note.
        if (model->index(row, 0, local).data().toString().startsWith("Inbox ")) {
            inbox = model->index(row, 0, local);
        }
    }
    ASSERT_TRUE(inbox.isValid());
    EXPECT_EQ(inbox.data().toString(),
              "Inbox \u2014 " + Text(CFolderTree::kRebuildableMailboxNote));
    // Clicking the tree entry opens the folder in the list, which fills from the search database.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(inbox).center());
    ASSERT_EQ(RowCount(), 31);
    EXPECT_TRUE(Row(0).rebuilt && Row(30).rebuilt);
}

TEST_F(RebuiltMessagesTest, WithoutItsMailboxTheIndexRowsFindTheirTextInTheSearchIndex) {
    // Only the mailbox is removed; the .msf still gives the 31 rows, and each finds its text in
    // the search database.
    fs::remove(Profile() / kInbox);
    OpenInbox();
    ASSERT_EQ(RowCount(), 31);
    for (int row = 0; row < 31; ++row) {
        EXPECT_EQ(Row(row).note, Text(kIndexOnlyFoundNote)) << row;
    }
    ExpectRebuiltPreview(5);
}

TEST_F(RebuiltMessagesTest, TheSaveWritesTheRebuiltMessagesMarkedAndCountsThemInTheLog) {
    fs::resize_file(Profile() / kInbox, 20000);
    const fs::path root = m_dir.Path() / "out";
    // Runs the same save twice, into separate folders: without rebuilt messages there are two rows
    // (Inbox, Work), and with them a third.
    for (const bool withRebuilt : {false, true}) {
        SCOPED_TRACE(withRebuilt);
        const fs::path output = root / (withRebuilt ? "with" : "without");
        fs::create_directories(output);
        fs::permissions(output, fs::perms::owner_all);
        SaveRequest request{{Mailbox(kInbox), Mailbox(kWork)}, output.string()};
        request.withRebuilt = withRebuilt;
        SaveJob job(request);
        bool finished = false;
        QObject::connect(&job, &WorkerJob::finished, [&] { finished = true; });
        job.Start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 10000));
        const std::vector<SaveLogEntry> rows = job.TakeRows();
        ASSERT_EQ(rows.size(), withRebuilt ? 3u : 2u);
        EXPECT_FALSE(rows[0].rebuilt || rows[1].rebuilt);
        // Only the rebuilt run creates this folder.
        const fs::path rebuilt = output / "Local Folders" / "Inbox (rebuilt from search index)";
        if (!withRebuilt) {
            EXPECT_FALSE(fs::exists(rebuilt));
            continue;
        }
        // Work lost nothing: only the Inbox gets a rebuilt row.
        const SaveLogEntry& row = rows[2];
        EXPECT_TRUE(row.rebuilt && row.success) << row.reason;
        EXPECT_EQ(row.item, kInbox);
        // 13 = 31 messages minus the 18 kept before the cut.
        EXPECT_EQ(row.messages, 13u);
        EXPECT_EQ(row.reason, "13 messages " + std::string(kRebuiltNote));
        EXPECT_EQ(fs::path(row.output), rebuilt);
        // Files 0.eml to 12.eml each begin with the rebuilt header, and no 13.eml exists, which
        // pins the count at 13.
        for (int n = 0; n < 13; ++n) {
            EXPECT_TRUE(ReadFile(rebuilt / (std::to_string(n) + ".eml"))
                            .starts_with("X-Mailvane-Rebuilt: search-index\r\n"))
                << n;
        }
        EXPECT_FALSE(fs::exists(rebuilt / "13.eml"));
    }
}

TEST_F(RebuiltMessagesTest, TheSavingLogGivesTheRebuiltMessagesARowAndCountsThemApart) {
    // Same cut as above: 18 messages are saved from the file and 13 are rebuilt.
    fs::resize_file(Profile() / kInbox, 20000);
    const fs::path root = m_dir.Path() / "out";
    SaveRequest request{{Mailbox(kInbox)}, root.string()};
    request.withRebuilt = true;
    testing_support::CShellStandIn shell;
    SavingLogDialog dialog(shell, nullptr, root.string(), std::make_unique<SaveJob>(request));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.IsComplete(); }, 10000));
    auto* log = dialog.findChild<QTableWidget*>("savingLog");
    // Row 0 is the Inbox's normal save and row 1 its rebuilt messages. The columns read status,
    // item, output and reason.
    ASSERT_EQ(log->rowCount(), 2);
    EXPECT_EQ(log->item(0, 0)->text(), "Success");
    EXPECT_EQ(log->item(1, 0)->text(), "Rebuilt");
    EXPECT_EQ(log->item(1, 1)->text(), kInbox);
    EXPECT_EQ(log->item(1, 3)->text(), "13 messages " + Text(kRebuiltNote));
    // The rebuilt row is no mailbox of its own; its messages count, and are named.
    EXPECT_TRUE(dialog.TotalsText().startsWith("Saved 1 of 1 mailbox, "))
        << dialog.TotalsText().toStdString();
    EXPECT_TRUE(dialog.TotalsText().contains("(13 rebuilt from the search index)"))
        << dialog.TotalsText().toStdString();
}

TEST_F(RebuiltMessagesTest, TheSaveDialogOffersTheRebuiltMessagesOnlyWhereASearchIndexIs) {
    testing_support::CShellStandIn shell;
    QString destination;
    // Both dialogs get the same third value, true, so the difference below comes from the mailbox:
    // a profile mailbox here, a picked file later.
    CDlgEmailSaveOption withIndex(&destination, shell, nullptr, {{Mailbox(kInbox)}, {}, true});
    withIndex.show();
    ASSERT_TRUE(withIndex.RebuiltChoice()->isVisibleTo(&withIndex));
    EXPECT_TRUE(withIndex.RebuiltChoice()->isChecked()) << "on unless the user says otherwise";
    EXPECT_TRUE(withIndex.WithRebuilt());
    withIndex.RebuiltChoice()->setChecked(false);
    EXPECT_FALSE(withIndex.WithRebuilt());

    // A file outside any profile, with no search database beside it.
    const fs::path elsewhere = m_dir.Write("elsewhere/Inbox", "From - x\r\n\r\nbody\r\n");
    CDlgEmailSaveOption without(
        &destination, shell, nullptr,
        {{{elsewhere.string(), elsewhere.string(), MailboxKind::PickedFile}}, {}, true});
    without.show();
    EXPECT_FALSE(without.RebuiltChoice()->isVisibleTo(&without));
    EXPECT_FALSE(without.WithRebuilt());
}

TEST_F(RebuiltMessagesTest, TickingAFolderWhoseMailboxIsGoneSavesItsRebuiltMessages) {
    fs::remove(Profile() / kInbox);
    // Ticking the Inbox also ticks Work, and the click on Work unticks it again, which leaves only
    // the gone Inbox ticked.
    TickInTree({kInbox, kWork});
    EXPECT_TRUE(m_shell.save) << "Save is enabled by the gone Inbox alone";
    EXPECT_TRUE(m_shell.CheckedMailboxes().empty()) << "the save walk has no file to split";
    ASSERT_EQ(m_shell.CheckedIndexOnlyMailboxes().size(), 1u);
    EXPECT_TRUE(m_shell.CheckedIndexOnlyMailboxes()[0].rebuildable);
    // The save option dialog's summary names what will be rebuilt.
    QString destination;
    // The ticked folders whose mailbox is gone go in the fourth field, which the summary reads.
    CDlgEmailSaveOption option(&destination, m_shell, nullptr,
                               {{}, {}, true, m_shell.CheckedIndexOnlyMailboxes()});
    EXPECT_EQ(option.SummaryText(),
              "1 folder whose mailbox is gone, its messages rebuilt from the search index");
    // The Inbox ticked on its own brings Work with it; the Inbox itself counts as index-only, not
    // as a file.
    TickInTree({kInbox});
    ASSERT_EQ(m_shell.CheckedMailboxes().size(), 1u) << "Work, ticked with the Inbox";

    // Rebuilt whatever the option for the mailboxes' extras says: it is all the folder holds.
    const fs::path root = m_dir.Path() / "out";
    SavingLogDialog* dialog = nullptr;
    SaveTicked(dialog, root);
    ASSERT_NE(dialog, nullptr);
    auto* log = dialog->findChild<QTableWidget*>("savingLog");
    ASSERT_EQ(log->rowCount(), 2);
    EXPECT_EQ(log->item(0, 0)->text(), "Success");
    EXPECT_EQ(log->item(0, 1)->text(), kWork);
    const fs::path rebuilt = root / "Local Folders" / "Inbox (rebuilt from search index)";
    EXPECT_EQ(log->item(1, 0)->text(), "Rebuilt");
    EXPECT_EQ(log->item(1, 1)->text(), kInbox);
    EXPECT_EQ(log->item(1, 2)->text().toStdString(), rebuilt.string());
    // The whole Inbox is rebuilt here: all 31 of its messages, since its file is gone.
    EXPECT_EQ(log->item(1, 3)->text(), "31 messages " + Text(kRebuiltNote));
    // The gone Inbox counts as a mailbox of its own.
    EXPECT_EQ(dialog->TotalsText(),
              "Saved 2 of 2 mailboxes, 39 messages (31 rebuilt from the search index)");
    for (int n = 0; n < 31; ++n) {
        EXPECT_TRUE(ReadFile(rebuilt / (std::to_string(n) + ".eml"))
                        .starts_with("X-Mailvane-Rebuilt: search-index\r\n"))
            << n;
    }
    // Files 0.eml to 30.eml exist and 31.eml does not, which pins the count at 31.
    EXPECT_FALSE(fs::exists(rebuilt / "31.eml"));
}

TEST_F(RebuiltMessagesTest, AFolderWhoseTextOnlyItsIndexRemembersHasNothingToSaveAndFailsNothing) {
    // Old is known to its .msf alone: the search database never indexed it.
    fs::remove(Profile() / kInbox);
    // Old gets a copy of the Inbox's .msf. It has an index but no mailbox file, and the search
    // database holds nothing of it, so it cannot be rebuilt.
    fs::copy_file(Profile() / "Mail/Local Folders/Inbox.msf",
                  Profile() / "Mail/Local Folders/Old.msf");
    const fs::path destination = m_dir.Path() / "destination";
    fs::create_directories(destination);

    // Ticked alone, Save says so and makes no output folder.
    TickInTree({"Mail/Local Folders/Old"});
    ASSERT_TRUE(m_shell.save);
    ASSERT_EQ(m_shell.CheckedIndexOnlyMailboxes().size(), 1u);
    EXPECT_FALSE(m_shell.CheckedIndexOnlyMailboxes()[0].rebuildable);
    // Clears the recorded message boxes, so that exactly the one the Save command shows is
    // counted.
    CMessageBox::ResetTestSeam();
    // The queued folder answers the destination chooser that the Save command opens.
    CFileDialogs::PushFolderAnswer(QString::fromStdString(destination.string()));
    RunSaveCommand(m_shell);
    ASSERT_EQ(CMessageBox::Shown().size(), 1u);
    EXPECT_TRUE(CMessageBox::Shown()[0].text.startsWith(
        "Nothing to save: only the index remembers the messages of the ticked folder;"))
        << CMessageBox::Shown()[0].text.toStdString();
    // Nothing is written to the chosen destination.
    EXPECT_TRUE(fs::is_empty(destination));
    CMessageBox::ResetTestSeam();

    // Beside the gone Inbox, it gets a plain row that is no failure, and is counted apart.
    TickInTree({"Mail/Local Folders/Old", kInbox, kWork});
    const fs::path root = m_dir.Path() / "out";
    SavingLogDialog* dialog = nullptr;
    SaveTicked(dialog, root);
    ASSERT_NE(dialog, nullptr);
    auto* log = dialog->findChild<QTableWidget*>("savingLog");
    ASSERT_EQ(log->rowCount(), 2);
    EXPECT_EQ(log->item(0, 1)->text(), kInbox);
    EXPECT_EQ(log->item(0, 0)->text(), "Rebuilt");
    EXPECT_EQ(log->item(1, 1)->text(), "Mail/Local Folders/Old");
    EXPECT_EQ(log->item(1, 0)->text(), SavingLogDialog::kSkipped);
    EXPECT_EQ(log->item(1, 3)->text(), Text(kNothingToSaveReason));
    // Old is neither a saved mailbox nor a failure, so it is counted apart after the semicolon.
    EXPECT_EQ(dialog->TotalsText(),
              "Saved 1 of 1 mailbox, 31 messages (31 rebuilt from the search index); 1 folder "
              "with nothing to save");
    EXPECT_FALSE(fs::exists(root / "Local Folders" / "Old"));
    EXPECT_FALSE(fs::exists(root / "Local Folders" / "Old (rebuilt from search index)"));
}

}  // namespace
