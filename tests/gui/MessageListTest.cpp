#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/mailbox/MailboxSplitter.h"
#include "gui/desktop/CFileDialogs.h"
#include "gui/desktop/CMessageBox.h"
#include "gui/desktop/CShellOpen.h"
#include "gui/recovery/CDlgProgress.h"
#include "gui/recovery/CMailBodyView.h"
#include "gui/recovery/CMessageListModel.h"
#include "gui/recovery/MailboxRunJob.h"
#include "gui/recovery/MessageHeaderPane.h"
#include "gui/recovery/MessageListFilter.h"
#include "gui/recovery/MessageListPanel.h"
#include "gui/recovery/MessageListView.h"
#include "gui/recovery/OpenedMailbox.h"
#include "gui/recovery/PreviewController.h"
#include "gui/recovery/RecoveryPage.h"
#include "tests/gui/ShellStandIn.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::CTempDir;

MessageRow Row(const char* from, const char* subject, std::optional<int64_t> date,
               bool deleted = false) {
    MessageRow row;
    row.from = QString::fromUtf8(from);
    row.to = "me@example.org";
    row.subject = QString::fromUtf8(subject);
    row.date = date ? QString::number(*date) : QString("Unknown");
    row.dateSeconds = date;
    row.deleted = deleted;
    return row;
}

// Five rows in file order; two share a sender and a date, so stability shows.
std::vector<MessageRow> Rows() {
    return {
        Row("bob@example.org", "Budget", 300),
        Row("alice@example.org", "report 10", 100, true),
        Row("Bob@example.org", "report 9", 300),
        Row("carol@example.org", "Holiday", std::nullopt),
        Row("dave@example.org", "budget draft", 200, true),
    };
}

struct ListCase {
    const char* name;
    int column;  // -1: unsorted
    Qt::SortOrder order;
    const char* filter;
    DeletedView deleted;
    std::vector<int> fileRows;  // the rows shown, top to bottom
};

class MessageListFilterTest : public testing::TestWithParam<ListCase> {};

TEST_P(MessageListFilterTest, SortsAndFiltersTheRows) {
    CMessageListModel model;
    MessageListFilter filter(model);
    QAbstractItemModelTester sourceTester(&model,
                                          QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.Append(Rows());
    const ListCase& c = GetParam();
    filter.sort(c.column, c.order);
    filter.SetFilterText(QString::fromUtf8(c.filter));
    filter.SetDeletedView(c.deleted);
    std::vector<int> shown;
    for (int row = 0; row < filter.rowCount(); ++row) {
        shown.push_back(filter.SourceRow(row));
    }
    EXPECT_EQ(shown, c.fileRows);
    // Rows appended later take their sorted, filtered place too.
    model.Append({Row("zed@example.org", "report 0", 50)});
    const std::string text = c.filter;
    const bool passes = text.empty() || text == "report" || text == "me@";
    EXPECT_EQ(filter.ViewRow(5) >= 0, passes && c.deleted != DeletedView::OnlyDeleted);
}

const ListCase kListCases[] = {
    {"FileOrderAtFirst", -1, Qt::AscendingOrder, "", DeletedView::All, {0, 1, 2, 3, 4}},
    {"NumberDescending",
     CMessageListModel::kNumber,
     Qt::DescendingOrder,
     "",
     DeletedView::All,
     {4, 3, 2, 1, 0}},
    {"FromIgnoresCaseAndKeepsFileOrderOfEquals",
     CMessageListModel::kFrom,
     Qt::AscendingOrder,
     "",
     DeletedView::All,
     {1, 0, 2, 3, 4}},
    {"SubjectIgnoresCase",
     CMessageListModel::kSubject,
     Qt::AscendingOrder,
     "",
     DeletedView::All,
     {0, 4, 3, 1, 2}},
    {"DateAsMomentUndatedFirst",
     CMessageListModel::kDate,
     Qt::AscendingOrder,
     "",
     DeletedView::All,
     {3, 1, 4, 0, 2}},
    {"DateDescendingKeepsFileOrderOfEquals",
     CMessageListModel::kDate,
     Qt::DescendingOrder,
     "",
     DeletedView::All,
     {0, 2, 4, 1, 3}},
    {"FilterMatchesSubjectWithoutCase", -1, Qt::AscendingOrder, "BUDGET", DeletedView::All, {0, 4}},
    {"FilterMatchesFrom", -1, Qt::AscendingOrder, "carol", DeletedView::All, {3}},
    {"FilterMatchesTo", -1, Qt::AscendingOrder, "me@", DeletedView::All, {0, 1, 2, 3, 4}},
    {"EveryWordMustMatch", -1, Qt::AscendingOrder, "report bob", DeletedView::All, {2}},
    {"NothingMatches", -1, Qt::AscendingOrder, "zzz", DeletedView::All, {}},
    {"OnlyDeleted", -1, Qt::AscendingOrder, "", DeletedView::OnlyDeleted, {1, 4}},
    {"HideDeleted", -1, Qt::AscendingOrder, "", DeletedView::HideDeleted, {0, 2, 3}},
    {"FilterSortAndDeletedTogether",
     CMessageListModel::kDate,
     Qt::DescendingOrder,
     "report",
     DeletedView::HideDeleted,
     {2}},
};
INSTANTIATE_TEST_SUITE_P(Rows, MessageListFilterTest, testing::ValuesIn(kListCases),
                         testing_support::RowName());

TEST(MessageListPanelTest, DeletedRowsAreGreyMarkedAndCounted) {
    MessageListPanel panel;
    QAbstractItemModelTester tester(panel.List()->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    CMessageListModel* model = panel.List()->Model();
    std::vector<MessageRow> rows;
    for (int i = 0; i < 1204; ++i) {
        MessageRow row = Row("a@example.org", i % 100 == 0 ? "needle" : "hay", i, i < 37);
        row.damaged = i == 1;
        rows.push_back(row);
    }
    model->Append(rows);
    EXPECT_EQ(panel.CountText(), "1,204 messages \u00b7 37 deleted");
    const QModelIndex deleted = model->index(0, CMessageListModel::kSubject);
    EXPECT_EQ(deleted.data(Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 128));
    EXPECT_EQ(deleted.data(CMessageListModel::kStateRole).toString(), "Deleted");
    EXPECT_EQ(model->index(1, 0).data(CMessageListModel::kStateRole).toString(),
              "Deleted, Damaged");
    EXPECT_TRUE(model->index(1, 1).data(Qt::ToolTipRole).toString().contains("(Deleted, Damaged)"));
    EXPECT_TRUE(model->index(40, 1).data(Qt::ForegroundRole).isNull());

    panel.DeletedChoice()->setCurrentIndex(1);
    EXPECT_EQ(panel.List()->model()->rowCount(), 37);
    EXPECT_EQ(panel.CountText(), "1,204 messages \u00b7 37 deleted \u00b7 37 shown");
    panel.DeletedChoice()->setCurrentIndex(2);
    EXPECT_EQ(panel.List()->model()->rowCount(), 1204 - 37);

    panel.DeletedChoice()->setCurrentIndex(0);
    QTest::keyClicks(panel.FilterEdit(), "NEEDLE");
    QTRY_COMPARE(panel.List()->model()->rowCount(), 13);
    EXPECT_EQ(panel.CountText(), "1,204 messages \u00b7 37 deleted \u00b7 13 shown");
    QTest::keyClick(panel.FilterEdit(), Qt::Key_Escape);
    EXPECT_EQ(panel.FilterEdit()->text(), "");
    EXPECT_EQ(panel.List()->model()->rowCount(), 1204);
    EXPECT_EQ(MessageListPanel::CountLine(1, 0, 1, false), "1 message");
}

TEST(MessageListPanelTest, ChangingTheDeletedChoiceOrFilterKeepsTheSelectionInView) {
    QWidget window;
    auto* panel = new MessageListPanel(&window);
    window.resize(600, 300);
    panel->resize(600, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    MessageListView* list = panel->List();
    std::vector<MessageRow> rows;
    for (int i = 0; i < 1000; ++i) {
        rows.push_back(Row("a@example.org", i % 2 == 1 ? "odd" : "even", i, i < 200));
    }
    list->Model()->Append(rows);
    const auto expectSelectedAndVisible = [&](int sourceRow, const char* after) {
        EXPECT_EQ(list->SelectedSourceRow(), sourceRow) << after;
        const QModelIndex current = list->currentIndex();
        ASSERT_TRUE(current.isValid()) << after;
        EXPECT_EQ(list->Filter()->SourceRow(current.row()), sourceRow) << after;
        EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(current))) << after;
    };
    list->ShowMessage(901);
    expectSelectedAndVisible(901, "selecting");

    // Hiding 200 rows above it moves the row far from where the list was scrolled.
    panel->DeletedChoice()->setCurrentIndex(2);
    ASSERT_EQ(list->model()->rowCount(), 800);
    expectSelectedAndVisible(901, "hiding deleted");
    panel->DeletedChoice()->setCurrentIndex(0);
    expectSelectedAndVisible(901, "all messages again");

    panel->FilterEdit()->setText("odd");
    panel->ApplyFilter();
    ASSERT_EQ(list->model()->rowCount(), 500);
    expectSelectedAndVisible(901, "a filter that keeps it");
    panel->FilterEdit()->setText("");
    panel->ApplyFilter();
    expectSelectedAndVisible(901, "the filter emptied");

    // A choice that hides the message drops the selection.
    panel->DeletedChoice()->setCurrentIndex(1);
    EXPECT_EQ(list->SelectedSourceRow(), -1);
}

TEST(MessageListPanelTest, CtrlFFocusesTheFilter) {
    QWidget window;
    auto* panel = new MessageListPanel(&window);
    window.resize(600, 300);
    panel->resize(600, 300);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    panel->List()->setFocus();
    QTest::keySequence(&window, QKeySequence::Find);
    EXPECT_TRUE(panel->FilterEdit()->hasFocus());
}

// A mailbox of numbered messages: message i has the subject "m<i>"; every fifth carries an
// attachment.
std::string NumberedMailbox(int count) {
    std::string mailbox;
    for (int i = 0; i < count; ++i) {
        mailbox += "From - Mon Jan 01 00:00:00 2024\r\nFrom: sender" + std::to_string(i) +
                   "@example.org\r\nSubject: m" + std::to_string(i) + "\r\n";
        if (i % 5 == 0) {
            mailbox +=
                "Cc: copy@example.org\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
                "--b\r\nContent-Type: text/plain\r\n\r\nbody " +
                std::to_string(i) +
                "\r\n--b\r\nContent-Type: text/plain; name=\"../../notes.txt\"\r\n"
                "Content-Transfer-Encoding: base64\r\n\r\naGVsbG8=\r\n--b--\r\n";
        } else {
            mailbox += "\r\nbody " + std::to_string(i) + "\r\n";
        }
    }
    return mailbox;
}

class PreviewInStepTest : public testing::Test {
protected:
    void SetUp() override {
        CMessageBox::ResetTestSeam();
        m_page.resize(1000, 700);
        m_page.show();
        QTest::qWait(0);
        const std::string path = m_dir.Write("Inbox", NumberedMailbox(60)).string();
        m_page.OpenMailbox({path, path, MailboxKind::PickedFile});
        ASSERT_EQ(List()->model()->rowCount(), 60);
        List()->setFocus();
    }

    [[nodiscard]] MessageListView* List() const { return m_page.List(); }
    void Settle() { QTRY_VERIFY_WITH_TIMEOUT(!List()->Preview()->IsBusy(), 5000); }
    // The preview shows the message of the selected row.
    void ExpectInStep(const char* after) {
        Settle();
        const QModelIndex current = List()->currentIndex();
        ASSERT_TRUE(current.isValid()) << after;
        const QString subject =
            List()->model()->index(current.row(), CMessageListModel::kSubject).data().toString();
        EXPECT_EQ(m_page.Header()->SubjectText(), subject) << after;
        EXPECT_TRUE(m_page.Body()->toPlainText().contains("body " + subject.mid(1))) << after;
        EXPECT_EQ(List()->Preview()->ShownRow(), List()->SelectedSourceRow()) << after;
    }

    CTempDir m_dir;
    testing_support::CShellStandIn m_shell;
    RecoveryPage m_page{m_shell, nullptr};
};

TEST_F(PreviewInStepTest, EveryKeyThatMovesTheSelectionPreviewsTheNewRow) {
    List()->ShowMessage(10);
    ExpectInStep("selecting");
    const std::pair<const char*, QKeyCombination> keys[] = {
        {"Down", Qt::Key_Down},
        {"Up", Qt::Key_Up},
        {"PageDown", Qt::Key_PageDown},
        {"PageUp", Qt::Key_PageUp},
        {"End", Qt::Key_End},
        {"Home", Qt::Key_Home},
        {"Ctrl+End", Qt::ControlModifier | Qt::Key_End},
        {"Ctrl+Home", Qt::ControlModifier | Qt::Key_Home},
    };
    for (const auto& [name, key] : keys) {
        const int before = List()->currentIndex().row();
        QTest::keyClick(List(), key.key(), key.keyboardModifiers());
        ExpectInStep(name);
        if (std::string(name) != "Up" && std::string(name) != "Down") {
            EXPECT_NE(List()->currentIndex().row(), before) << name << " moved";
        }
    }
}

TEST_F(PreviewInStepTest, FastKeyRepeatMovesEveryPressAndEndsOnTheLastRow) {
    List()->ShowMessage(0);
    Settle();
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(List(), Qt::Key_Down);
    }
    EXPECT_EQ(List()->currentIndex().row(), 10) << "no press was dropped";
    ExpectInStep("ten Downs");
    EXPECT_EQ(m_page.Header()->SubjectText(), "m10");
}

TEST_F(PreviewInStepTest, SortingAndFilteringKeepThePreviewOnTheSelection) {
    List()->ShowMessage(25);
    ExpectInStep("selecting");
    List()->horizontalHeader()->setSortIndicator(CMessageListModel::kNumber, Qt::DescendingOrder);
    ExpectInStep("sorting");
    EXPECT_EQ(m_page.Header()->SubjectText(), "m25");
    EXPECT_EQ(List()->currentIndex().row(), 34);

    m_page.ListPanel()->FilterEdit()->setText("m2");
    m_page.ListPanel()->ApplyFilter();
    ExpectInStep("a filter that keeps the row");
    EXPECT_EQ(m_page.Header()->SubjectText(), "m25");

    m_page.ListPanel()->FilterEdit()->setText("m3");
    m_page.ListPanel()->ApplyFilter();
    Settle();
    EXPECT_EQ(List()->SelectedSourceRow(), -1);
    EXPECT_EQ(m_page.Header()->SubjectText(), "") << "the row is filtered out: nothing shown";
    EXPECT_TRUE(m_page.Body()->toPlainText().isEmpty());

    QTest::keyClick(List(), Qt::Key_Down);
    ExpectInStep("a key after the filter");
}

TEST_F(PreviewInStepTest, TheHeaderShowsCcAndDateAndTheAttachmentOpensAndSaves) {
    List()->ShowMessage(5);
    ExpectInStep("selecting");
    MessageHeaderPane* header = m_page.Header();
    EXPECT_EQ(header->CcText(), "copy@example.org");
    EXPECT_EQ(header->DateText(), "Unknown");
    ASSERT_EQ(header->AttachmentNames(), QStringList{"../../notes.txt"});

    const std::vector<QUrl>& opened = m_shell.desktop.opened;
    emit header->AttachmentList()->itemActivated(header->AttachmentList()->item(0));
    ASSERT_EQ(opened.size(), 1u);
    const QFileInfo copy(opened[0].toLocalFile());
    EXPECT_EQ(copy.fileName(), "notes.txt") << "only the name, never the sender's path";
    EXPECT_TRUE(copy.absoluteFilePath().startsWith(MessageHeaderPane::PrivateCopyFolder()));
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_TRUE(copy.permissions().testFlag(QFileDevice::ReadOwner));
    EXPECT_EQ(copy.permissions() & others, 0) << "the copy is the owner's only";
    EXPECT_EQ(QFileInfo(copy.absolutePath()).permissions() & others, 0);
    EXPECT_EQ(QFileInfo(MessageHeaderPane::PrivateCopyFolder()).permissions() & others, 0);
    QFile file(copy.absoluteFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "hello") << "decoded";

    CTempDir out;
    const QString target = QString::fromStdString((out.Path() / "saved.txt").string());
    CFileDialogs::PushFolderAnswer(target);
    header->SaveAttachment(0);
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), "hello");
    EXPECT_TRUE(CMessageBox::Shown().empty());

    m_shell.desktop.answer = false;
    header->OpenAttachment(0);
    ASSERT_EQ(CMessageBox::Shown().size(), 1u) << "no program for it: the user is told";
    EXPECT_TRUE(CMessageBox::Shown()[0].text.contains("notes.txt"));
}

// The rows take the deleted flag from the message's status and the damage from the split.
TEST(MessageListRowsTest, DeletedAndDamagedComeFromTheEngine) {
    CTempDir dir;
    const std::string deleted =
        "From - Mon Jan 01 00:00:00 2024\nX-Mozilla-Status: 0009\nSubject: gone\n\nbody\n";
    const std::string crashed = "From - Mon Jan 01 00:00:00 2024\nSubject: crashed\n\nbody\n" +
                                std::string(4096, '\0') + "\nbody\n";
    const std::string whole = "From - Mon Jan 01 00:00:00 2024\nSubject: whole\n\nbody\n";
    const std::string path = dir.Write("Trash", deleted + crashed + whole).string();
    struct : ProgressSink {
        void OnProgress(int) override {}
        [[nodiscard]] bool StopRequested() const override { return false; }
    } progress;
    OpenedMailbox mailbox(MailboxRef{path, path, MailboxKind::PickedFile});
    std::string reason;
    ASSERT_TRUE(mailbox.With([&](MailboxMessages& messages) {
        return messages.Open(path, &progress, reason);
    })) << reason;
    std::vector<MessageRow> rows;
    MailboxRunJob::ListMessages(mailbox,
                                [&](std::vector<MessageRow> batch) { rows = std::move(batch); });
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].deleted);
    EXPECT_FALSE(rows[0].damaged);
    EXPECT_FALSE(rows[1].deleted);
    EXPECT_TRUE(rows[1].damaged);
    EXPECT_FALSE(rows[2].deleted || rows[2].damaged);
}

// The bar runs once through the split and the listing, by bytes: it never goes back, stays
// below its end while rows come in, and reaches 100 with the last row.
TEST(MailboxRunProgressTest, OneBarThroughSplitAndListingByBytesWithTheRowsBesideIt) {
    CTempDir dir;
    std::string mailbox;
    constexpr int kMessages = 30000;
    for (int i = 0; i < kMessages; ++i) {
        mailbox +=
            "From - Mon Jan 01 00:00:00 2024\r\nSubject: " + std::to_string(i) + "\r\n\r\nbody\r\n";
    }
    const std::string path = dir.Write("Big", mailbox).string();
    MailboxRunJob job(MailboxRef{path, path, MailboxKind::PickedFile});
    QObject context;
    std::vector<MailboxRunProgress> seen;
    QObject::connect(&job, &MailboxRunJob::progressChanged, &context, [&] {
        if (const auto progress = job.TakeProgress()) {
            seen.push_back(*progress);
        }
    });
    QObject::connect(&job, &MailboxRunJob::rowsReady, &context, [&] { (void)job.TakeRows(); });
    QEventLoop loop;
    QObject::connect(&job, &WorkerJob::finished, &loop, &QEventLoop::quit);
    job.Start();
    loop.exec();
    if (const auto last = job.TakeProgress()) {
        seen.push_back(*last);
    }
    ASSERT_FALSE(seen.empty());
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_GE(seen[i].percent, seen[i - 1].percent) << "report " << i;
        EXPECT_GE(seen[i].rows, seen[i - 1].rows) << "report " << i;
    }
    EXPECT_EQ(seen.back().percent, 100);
    EXPECT_EQ(seen.back().rows, static_cast<size_t>(kMessages));
    const bool listingShown = std::any_of(seen.begin(), seen.end(), [](const auto& progress) {
        return progress.rows > 0 && progress.rows < kMessages &&
               progress.percent >= MailboxRunJob::kSplitShare && progress.percent < 100;
    });
    EXPECT_TRUE(listingShown) << "the listing moves the bar with rows beside it";
}

struct BarRow {
    const char* name;
    uint64_t listed;
    uint64_t total;
    int percent;
};

class ListingPercentTest : public testing::TestWithParam<BarRow> {};

TEST_P(ListingPercentTest, FollowsTheBytesListedAndLeavesTheEndToTheEnd) {
    EXPECT_EQ(MailboxRunJob::ListingPercent(GetParam().listed, GetParam().total),
              GetParam().percent);
}

INSTANTIATE_TEST_SUITE_P(
    Bar, ListingPercentTest,
    testing::Values(
        BarRow{"nothing_listed_yet_starts_after_the_split", 0, 1000, MailboxRunJob::kSplitShare},
        BarRow{"half_the_bytes_is_half_the_listing", 500, 1000,
               MailboxRunJob::kSplitShare + (100 - MailboxRunJob::kSplitShare) / 2},
        // One huge message after many small ones: most rows, few bytes.
        BarRow{"many_small_rows_are_few_bytes", 10, 1'000'000, MailboxRunJob::kSplitShare},
        BarRow{"everything_listed_is_still_not_the_end", 1000, 1000, 99},
        BarRow{"an_empty_mailbox", 0, 0, MailboxRunJob::kSplitShare},
        BarRow{"beyond_four_gibibytes", 3ull << 32, 4ull << 32,
               MailboxRunJob::kSplitShare + (100 - MailboxRunJob::kSplitShare) * 3 / 4}),
    testing_support::RowName());

TEST(MailboxRunEstimateTest, ScalesTheMessagesFoundByTheShareOfBytesRead) {
    EXPECT_EQ(MailboxRunJob::EstimateCount(2000, 50, 100), 4000u);
    EXPECT_EQ(MailboxRunJob::EstimateCount(7, 0, 100), 7u) << "nothing read: no guess";
    EXPECT_EQ(MailboxRunJob::EstimateCount(7, 100, 100), 7u) << "all read: what was found";
    EXPECT_EQ(MailboxRunJob::SplitPercent(100), MailboxRunJob::kSplitShare);
}

// Stop ends the listing at once: the rows so far stay, the bar stops short of its end, the list
// is marked with what it holds of the whole, and Continue lists the rest.
TEST(MessageListStopTest, StopWhileListingKeepsTheRowsSoFarMarksThemAndContinues) {
    CMessageBox::ResetTestSeam();
    CTempDir dir;
    std::string mailbox;
    constexpr int kMessages = 60000;
    for (int i = 0; i < kMessages; ++i) {
        mailbox +=
            "From - Mon Jan 01 00:00:00 2024\r\nSubject: " + std::to_string(i) + "\r\n\r\nbody\r\n";
    }
    const std::string path = dir.Write("Big", mailbox).string();
    testing_support::CShellStandIn shell;
    RecoveryPage page(shell, nullptr);
    page.resize(1000, 700);
    page.show();
    QTest::qWait(0);
    // Clicks Stop once the first rows are in, from inside the dialog's modal loop, and notes
    // where the bar stood when the dialog closed.
    QTimer stopper;
    bool clicked = false;
    int lastValue = -1;
    QObject::connect(&stopper, &QTimer::timeout, &page, [&] {
        CDlgProgress* progress = page.Progress();
        if (progress == nullptr) {
            return;
        }
        lastValue = progress->ProgressValue();
        if (!clicked && page.List()->model()->rowCount() > 0) {
            clicked = true;
            progress->OnStop();
        }
    });
    stopper.start(0);
    page.OpenMailbox({path, path, MailboxKind::PickedFile});
    stopper.stop();
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(CMessageBox::Shown().empty()) << "Stop asks nothing";
    EXPECT_LT(lastValue, 100);
    ASSERT_NE(page.Mailbox(), nullptr);
    EXPECT_EQ(page.Mailbox()->With([](MailboxMessages& messages) { return messages.Count(); }),
              static_cast<size_t>(kMessages))
        << "the split had ended";
    const int rows = page.List()->model()->rowCount();
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, kMessages) << "the listing stopped";
    EXPECT_EQ(page.List()->model()->index(rows - 1, 3).data().toString(),
              QString::number(rows - 1));
    EXPECT_EQ(page.ListNote(), QString("Stopped after %1 of about 60,000 messages.")
                                   .arg(QLocale(QLocale::English).toString(rows)));
    EXPECT_TRUE(page.ContinueButton()->isVisibleTo(&page));
    EXPECT_FALSE(page.RetryButton()->isVisibleTo(&page));
    EXPECT_TRUE(shell.ListedCounts().empty()) << "a part is not the mailbox's count";

    // Continue goes on where the listing stopped, in the mailbox opened before.
    const OpenedMailbox* opened = page.Mailbox().get();
    QTest::mouseClick(page.ContinueButton(), Qt::LeftButton);
    EXPECT_EQ(page.Mailbox().get(), opened);
    ASSERT_EQ(page.List()->model()->rowCount(), kMessages);
    for (const int row : {rows - 1, rows, kMessages - 1}) {
        EXPECT_EQ(page.List()->model()->index(row, 3).data().toString(), QString::number(row));
    }
    EXPECT_EQ(page.ListNote(), "");
    EXPECT_FALSE(page.ContinueButton()->isVisibleTo(&page));
}

}  // namespace
