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

constexpr const char* kInbox = "Mail/Local Folders/Inbox";
constexpr const char* kWork = "Mail/Local Folders/Inbox.sbd/Work";

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Thunderbird's own profile (Inbox of 31 messages, Work of 8, both with their .msf, and the
// search database that indexed all 39), whose Inbox each test damages.
class RebuiltMessagesTest : public testing::Test {
protected:
    void SetUp() override {
        if (!SearchDatabaseAvailable()) {
            GTEST_SKIP() << "this build has no SQLite";
        }
        fs::copy(fs::path(FixturePath("indexes/profile")), Profile(), fs::copy_options::recursive);
        m_page.resize(1000, 600);
        m_page.show();
        QTest::qWait(0);
    }

    [[nodiscard]] fs::path Profile() const { return m_dir.Path() / "profile"; }
    [[nodiscard]] MailboxRef Mailbox(const char* relative) const {
        return {(Profile() / relative).string(), relative, MailboxKind::ProfileMailbox};
    }
    void OpenInbox() { m_page.OpenMailbox(Mailbox(kInbox)); }
    [[nodiscard]] const MessageRow& Row(int row) const { return m_page.List()->Model()->Row(row); }
    [[nodiscard]] int RowCount() const { return m_page.List()->Model()->rowCount(); }
    void ClickRow(int row) {
        MessageListView* list = m_page.List();
        const QRect rect = list->visualRect(list->model()->index(row, 1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTRY_VERIFY_WITH_TIMEOUT(!list->Preview()->IsBusy(), 5000);
    }
    // The search database's bodies of the messages with subject, for telling a preview right.
    [[nodiscard]] std::vector<std::string> BodiesWithSubject(const QString& subject) const {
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
            const QString start = Text(text).left(30).simplified();
            found = found || body.simplified().contains(start);
        }
        EXPECT_TRUE(found) << row << ": " << body.toStdString();
    }

    CTempDir m_dir;
    testing_support::CShellStandIn m_shell;
    RecoveryPage m_page{m_shell, nullptr};
    QAbstractItemModelTester m_tester{m_page.List()->model(),
                                      QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(RebuiltMessagesTest, ATruncatedMailboxListsItsLostRowsWithTheTextTheSearchIndexKept) {
    fs::resize_file(Profile() / kInbox, 20000);
    OpenInbox();
    ASSERT_EQ(RowCount(), 31);
    const int kept = 18;  // the messages before the cut
    for (int row = 0; row < kept; ++row) {
        EXPECT_FALSE(Row(row).indexOnly) << row;
    }
    for (int row = kept; row < 31; ++row) {
        EXPECT_TRUE(Row(row).indexOnly && Row(row).rebuilt) << row;
        EXPECT_EQ(Row(row).note, Text(kIndexOnlyFoundNote)) << row;
        EXPECT_NE(Row(row).subject, "Unknown") << row;
    }
    ExpectRebuiltPreview(kept);
    ExpectRebuiltPreview(30);

    // Saved on its own, a rebuilt message says what it is.
    const QString path = QString::fromStdString((m_dir.Path() / "one.eml").string());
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
    EXPECT_TRUE(m_page.Body()->toPlainText().contains("invite.ics"))
        << "the attachment names the search index listed";
}

TEST_F(RebuiltMessagesTest, AFolderOnlyTheSearchIndexRemembersIsInTheTreeAndListsItsMessages) {
    fs::remove(Profile() / kInbox);
    fs::remove(Profile() / "Mail/Local Folders/Inbox.msf");
    FolderTreeView* tree = m_page.Tree();
    tree->LoadFolder(Profile().string());
    QAbstractItemModel* model = tree->model();
    const QModelIndex mail = model->index(0, 0, model->index(0, 0));
    const QModelIndex local = model->index(0, 0, mail);
    ASSERT_EQ(local.data().toString(), "Local Folders");
    QModelIndex inbox;
    for (int row = 0; row < model->rowCount(local); ++row) {
        if (model->index(row, 0, local).data().toString().startsWith("Inbox ")) {
            inbox = model->index(row, 0, local);
        }
    }
    ASSERT_TRUE(inbox.isValid());
    EXPECT_EQ(inbox.data().toString(),
              "Inbox \u2014 " + Text(CFolderTree::kRebuildableMailboxNote));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(inbox).center());
    ASSERT_EQ(RowCount(), 31);
    EXPECT_TRUE(Row(0).rebuilt && Row(30).rebuilt);
}

TEST_F(RebuiltMessagesTest, WithoutItsMailboxTheIndexRowsFindTheirTextInTheSearchIndex) {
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
        const fs::path rebuilt = output / "Local Folders" / "Inbox (rebuilt from search index)";
        if (!withRebuilt) {
            EXPECT_FALSE(fs::exists(rebuilt));
            continue;
        }
        // Work lost nothing: only the Inbox gets a rebuilt row.
        const SaveLogEntry& row = rows[2];
        EXPECT_TRUE(row.rebuilt && row.success) << row.reason;
        EXPECT_EQ(row.item, kInbox);
        EXPECT_EQ(row.messages, 13u);
        EXPECT_EQ(row.reason, "13 messages " + std::string(kRebuiltNote));
        EXPECT_EQ(fs::path(row.output), rebuilt);
        for (int n = 0; n < 13; ++n) {
            EXPECT_TRUE(ReadFile(rebuilt / (std::to_string(n) + ".eml"))
                            .starts_with("X-Mailvane-Rebuilt: search-index\r\n"))
                << n;
        }
        EXPECT_FALSE(fs::exists(rebuilt / "13.eml"));
    }
}

TEST_F(RebuiltMessagesTest, TheSavingLogGivesTheRebuiltMessagesARowAndCountsThemApart) {
    fs::resize_file(Profile() / kInbox, 20000);
    const fs::path root = m_dir.Path() / "out";
    SaveRequest request{{Mailbox(kInbox)}, root.string()};
    request.withRebuilt = true;
    testing_support::CShellStandIn shell;
    SavingLogDialog dialog(shell, nullptr, root.string(), std::make_unique<SaveJob>(request));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.IsComplete(); }, 10000));
    auto* log = dialog.findChild<QTableWidget*>("savingLog");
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
    CDlgEmailSaveOption withIndex(&destination, shell, nullptr, {{Mailbox(kInbox)}, {}, true});
    withIndex.show();
    ASSERT_TRUE(withIndex.RebuiltChoice()->isVisibleTo(&withIndex));
    EXPECT_TRUE(withIndex.RebuiltChoice()->isChecked()) << "on unless the user says otherwise";
    EXPECT_TRUE(withIndex.WithRebuilt());
    withIndex.RebuiltChoice()->setChecked(false);
    EXPECT_FALSE(withIndex.WithRebuilt());

    const fs::path elsewhere = m_dir.Write("elsewhere/Inbox", "From - x\r\n\r\nbody\r\n");
    CDlgEmailSaveOption without(
        &destination, shell, nullptr,
        {{{elsewhere.string(), elsewhere.string(), MailboxKind::PickedFile}}, {}, true});
    without.show();
    EXPECT_FALSE(without.RebuiltChoice()->isVisibleTo(&without));
    EXPECT_FALSE(without.WithRebuilt());
}

}  // namespace
