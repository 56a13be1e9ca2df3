/*
 * Drives the find dialog through its widgets the way a user would, and checks what it lists,
 * enables, refuses and remembers. Each test builds a dialog over a fresh temporary folder that
 * serves as its only drive, writes files into it, types a name, clicks Search, then waits on
 * SearchIdle before reading the result table column by column. Message boxes and folder pickers go
 * through test seams: CMessageBox records each box it would show, and CFileDialogs hands back
 * answers queued with PushFolderAnswer. On OK, the paths of ticked rows land in m_target, which
 * the tests inspect afterwards.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSettings>
#include <QTableWidget>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/NumberText.h"
#include "engine/platform/FileIo.h"
#include "gui/controls/GradientButton.h"
#include "gui/desktop/CFileDialogs.h"
#include "gui/desktop/CMessageBox.h"
#include "gui/find/CFindDlg.h"
#include "gui/find/CSearchAnimation.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::CTempDir;

// Each test gets its own CTempDir, so it sees only the files it writes itself. SetUp also clears
// the saved settings, so remembered places and names persist only between dialogs made within one
// test.
class FindDlgTest : public testing::Test {
protected:
    void SetUp() override {
        // Drops boxes recorded by an earlier test, so each ASSERT on Shown().size() counts only
        // this test's boxes.
        CMessageBox::ResetTestSeam();
        // Every test starts without a remembered search.
        QSettings("Mailvane", "mailvane").clear();
    }
    void TearDown() override { CMessageBox::ResetTestSeam(); }

    // A dialog over the temporary folder as its only drive, shown so that clicks land.
    std::unique_ptr<CFindDlg> MakeDialog(const std::string& identityFolder = {},
                                         SearchJob::Runner search = SearchJob::EngineRunner()) {
        // The drive list holds the single entry Drive(). The combo box shows that entry plus the
        // search-in-folder entry, which is why later tests expect a count of 2. search defaults to
        // the real engine walk; a test passes its own Runner to hold the worker.
        auto dialog = std::make_unique<CFindDlg>(
            &m_target, nullptr, CFindDlg::Places{{Drive()}, identityFolder}, std::move(search));
        // Showing the dialog and processing events lays out the widgets before returning. Without
        // this, clicks aimed at computed points such as StateImageRect would miss.
        dialog->show();
        QApplication::processEvents();
        return dialog;
    }

    [[nodiscard]] std::string Drive() const { return m_dir.Path().string(); }

    static QTableWidget* Results(const CFindDlg& dialog) {
        // Widgets are found by object name. If a name changes, findChild returns null and the
        // dereference crashes the test instead of failing it.
        return dialog.findChild<QTableWidget*>("findResultList");
    }
    static GradientButton* Button(const CFindDlg& dialog, const char* name) {
        return dialog.findChild<GradientButton*>(name);
    }
    static QString GroupTitle(const CFindDlg& dialog) {
        return dialog.findChild<QGroupBox*>("findResultGroup")->title();
    }
    // Reads one column top to bottom: column 0 is the file name, 1 the formatted size, 2 the full
    // path. Every cell must hold an item, or the loop dereferences null.
    static std::vector<std::string> Column(const CFindDlg& dialog, int column) {
        std::vector<std::string> texts;
        const QTableWidget* list = Results(dialog);
        for (int row = 0; row < list->rowCount(); ++row) {
            texts.push_back(list->item(row, column)->text().toStdString());
        }
        return texts;
    }
    // The button clicked here reads Stop while a run is active. Calling this during a run, or just
    // after one ends, therefore does not begin a fresh search.
    static void StartSearch(CFindDlg& dialog, const QString& text) {
        dialog.findChild<QLineEdit*>("findFileName")->setText(text);
        QTest::mouseClick(Button(dialog, "findSearch"), Qt::LeftButton);
    }
    static bool WaitUntilIdle(const CFindDlg& dialog) {
        // Processes events while polling, for up to 20 seconds. It returns false on timeout, so
        // callers ASSERT and stop rather than read a half-filled list.
        return QTest::qWaitFor([&dialog] { return dialog.SearchIdle(); }, 20000);
    }
    static void ClickStateImage(CFindDlg& dialog, int row) {
        // Clicks the centre of the row's state image in viewport coordinates. Only a click inside
        // that rect toggles the tick; a click beside it merely selects the row.
        QTest::mouseClick(Results(dialog)->viewport(), Qt::LeftButton, {},
                          dialog.StateImageRect(row).center());
    }

    CTempDir m_dir;
    std::vector<std::string> m_target;
};

// Rows come in walk order: the drive's own files first, then each subfolder entirely before the
// next. Within a, the file a/Inbox precedes the subfolders, and "Inbox-folder" sorts before "deep"
// because 'I' comes before 'd'.
TEST_F(FindDlgTest, ListsPrefixMatchesFolderByFolderDepthFirst) {
    m_dir.Write("Inbox", "From - 1\r\n");
    m_dir.Write("Inbox.msf", std::string(2048, 'm'));  // index files are never offered
    m_dir.Write("notes.txt", "");
    m_dir.Write("a/Inbox", "");
    m_dir.Write("a/deep/InboxOld", "");
    m_dir.Write("a/Inbox-folder/Inbox", "");  // a folder named like a match is walked, not listed
    m_dir.Write("b/Inbox.msf", "");
    m_dir.Write("b/inbox", "");     // names compare as the file system compares them
    m_dir.Write("b/My Inbox", "");  // the text must begin the name
    auto dialog = MakeDialog();
    StartSearch(*dialog, "Inbox");
    ASSERT_TRUE(WaitUntilIdle(*dialog));

    const std::string d = Drive();
    EXPECT_EQ(Column(*dialog, 0),
              (std::vector<std::string>{"Inbox", "Inbox", "Inbox", "InboxOld"}));
    EXPECT_EQ(Column(*dialog, 2),
              (std::vector<std::string>{d + "/Inbox", d + "/a/Inbox", d + "/a/Inbox-folder/Inbox",
                                        d + "/a/deep/InboxOld"}));
    // The root Inbox holds "From - 1\r\n", which is 10 bytes, while a/Inbox is empty, so the size
    // column reads FormatFileSize(10) and then FormatFileSize(0).
    EXPECT_EQ(Column(*dialog, 1)[0], FormatFileSize(10));
    EXPECT_EQ(Column(*dialog, 1)[1], FormatFileSize(0));
    // Once a run finishes, the group title changes from "Found files" to this prompt.
    EXPECT_EQ(GroupTitle(*dialog), "Select file to Recover");
    EXPECT_EQ(Button(*dialog, "findSearch")->Text(), "Search");
    EXPECT_FALSE(Button(*dialog, "findOk")->isEnabled()) << "nothing is ticked yet";
    EXPECT_TRUE(Button(*dialog, "findCancel")->isEnabled());
    EXPECT_FALSE(dialog->findChild<CSearchAnimation*>("findAnimation")->isVisible());
    EXPECT_FALSE(dialog->findChild<QWidget*>("findCurrentFolder")->isVisible());

    // A click right after the run ended is a Stop that came late: the results stay.
    StartSearch(*dialog, "InboxO");
    EXPECT_TRUE(dialog->SearchIdle());
    EXPECT_EQ(Results(*dialog)->rowCount(), 4);

    // Past that moment a second run starts from an empty list.
    QTest::qWait(static_cast<int>(CFindDlg::kRestartGuardMs) + 50);
    StartSearch(*dialog, "InboxO");
    ASSERT_TRUE(WaitUntilIdle(*dialog));
    EXPECT_EQ(Column(*dialog, 2), (std::vector<std::string>{d + "/a/deep/InboxOld"}));
    EXPECT_EQ(Results(*dialog)->item(0, 2)->toolTip(),
              QString::fromStdString(d + "/a/deep/InboxOld"));
    // Long paths are shortened in the middle, so the file name at the end stays visible; the
    // tooltip carries the whole path.
    EXPECT_EQ(Results(*dialog)->textElideMode(), Qt::ElideMiddle);
}

TEST_F(FindDlgTest, SearchInFolderAddsTheChosenFolderAndSearchesIt) {
    m_dir.Write("picked/Inbox", "");
    m_dir.Write("Inbox", "");
    auto dialog = MakeDialog();
    auto* roots = dialog->findChild<QComboBox*>("findDriveList");
    // Entry 0 is the drive and entry 1 is the kSearchInFolder choice.
    ASSERT_EQ(roots->count(), 2);
    EXPECT_EQ(roots->itemText(1), QString::fromUtf8(CFindDlg::kSearchInFolder));

    // No answer is queued for the folder picker, so the test expects this choice to count as
    // cancelled and the selection to return to the drive.
    dialog->OnRootChosen(1);  // cancelled: back to the drive
    EXPECT_EQ(roots->currentIndex(), 0);
    EXPECT_EQ(roots->count(), 2);

    const QString picked = QString::fromStdString(Drive() + "/picked");
    // Queues the path that the next folder-picker call returns.
    CFileDialogs::PushFolderAnswer(picked);
    roots->setCurrentIndex(1);
    dialog->OnRootChosen(1);
    EXPECT_EQ(roots->currentText(), picked);
    // The picked folder is added as a third entry and becomes the current one, so the search that
    // follows walks only that folder.
    EXPECT_EQ(roots->count(), 3);
    StartSearch(*dialog, "Inbox");
    ASSERT_TRUE(WaitUntilIdle(*dialog));
    EXPECT_EQ(Column(*dialog, 2), (std::vector<std::string>{Drive() + "/picked/Inbox"}));
}

// The engine's walk, held after its first row until the dialog asks it to stop.
class CHoldAfterFirstRow final : public SearchSink {
public:
    explicit CHoldAfterFirstRow(SearchSink& sink) : m_sink(sink) {}
    void OnFolder(const std::string& folder) override { m_sink.OnFolder(folder); }
    // Forwards the hit, then blocks the worker thread, checking every 1 ms, until the dialog's
    // stop request shows through the wrapped sink. The run therefore stays active with the drive's
    // first row listed for as long as the test needs.
    void OnHit(const FindHit& hit) override {
        m_sink.OnHit(hit);
        while (!m_sink.StopRequested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Forwarded so that, once released, the engine sees the same stop and ends its walk.
    [[nodiscard]] bool StopRequested() const override { return m_sink.StopRequested(); }

private:
    // A reference to the dialog's sink, not owned; it is valid only for the duration of the runner
    // call.
    SearchSink& m_sink;
};

TEST_F(FindDlgTest, WhileARunIsActiveNothingClosesAndStopKeepsTheRowsFound) {
    m_dir.Write("Inbox", "");
    m_dir.Write("sub/Inbox", "");
    // Wraps the real engine walk in the holding sink, so the run cannot end on its own before Stop
    // is clicked.
    auto dialog = MakeDialog({}, [](const SearchRequest& request, SearchSink& sink) {
        CHoldAfterFirstRow holding(sink);
        SearchJob::EngineRunner()(request, holding);
    });
    StartSearch(*dialog, "Inbox");
    EXPECT_FALSE(dialog->SearchIdle());
    EXPECT_EQ(Button(*dialog, "findSearch")->Text(), "Stop");
    EXPECT_FALSE(Button(*dialog, "findOk")->isEnabled());
    EXPECT_FALSE(Button(*dialog, "findCancel")->isEnabled());
    EXPECT_TRUE(dialog->findChild<CSearchAnimation*>("findAnimation")->IsPlaying());
    EXPECT_TRUE(dialog->findChild<QWidget*>("findCurrentFolder")->isVisible());

    // All four ways of closing are tried while the worker is held; none may close the dialog or
    // write to m_target.
    dialog->reject();
    dialog->accept();
    QTest::keyClick(dialog->findChild<QLineEdit*>("findFileName"), Qt::Key_Return);
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->AcceptChecked());
    EXPECT_TRUE(dialog->isVisible()) << "OK, Cancel, Enter and Esc are refused during a run";
    // Clicking in the result list during a run shows exactly one information box instead of
    // selecting anything.
    QTest::mouseClick(Results(*dialog)->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(CMessageBox::Shown().size(), 1u);
    EXPECT_EQ(CMessageBox::Shown()[0].text,
              "Searching is in progress. Please stop searching process to select email file.");
    EXPECT_EQ(CMessageBox::Shown()[0].caption, "Information");

    // Stop before the walk reaches a subfolder: the drive's own matches stay, nothing more.
    QTest::mouseClick(Button(*dialog, "findSearch"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntilIdle(*dialog));
    EXPECT_EQ(Column(*dialog, 2), (std::vector<std::string>{Drive() + "/Inbox"}));
    EXPECT_EQ(Button(*dialog, "findSearch")->Text(), "Search");
    EXPECT_TRUE(Button(*dialog, "findCancel")->isEnabled());
    EXPECT_FALSE(Button(*dialog, "findOk")->isEnabled());
    EXPECT_EQ(GroupTitle(*dialog), "Select file to Recover");

    // Cancel with nothing ticked closes the dialog as Rejected and writes no paths.
    QTest::mouseClick(Button(*dialog, "findCancel"), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(m_target.empty());
}

TEST_F(FindDlgTest, DestroyedDuringARunServesTheWorkerToItsEnd) {
    // Fifty subfolders make the walk long enough that it is still running when the dialog is
    // destroyed.
    for (int i = 0; i < 50; ++i) {
        m_dir.Write("d" + std::to_string(i) + "/Inbox", "");
    }
    auto dialog = MakeDialog();
    StartSearch(*dialog, "Inbox");
    EXPECT_FALSE(dialog->SearchIdle());
    dialog.reset();  // must neither hang nor leave the worker on a destroyed dialog
}

TEST_F(FindDlgTest, OkFollowsTheRowJustTickedAndTakesEveryTickedRow) {
    CTempDir identities;
    identities.Write("a.DBX", "");
    identities.Write("b.DBX", "");
    // c.dbx, with its lower-case extension, is expected to be missing from the opening list.
    identities.Write("c.dbx", "");
    auto dialog = MakeDialog(identities.Path().string());
    ASSERT_EQ(Column(*dialog, 0), (std::vector<std::string>{"a.DBX", "b.DBX"}))
        << "identity files are listed when the dialog opens";
    GradientButton* ok = Button(*dialog, "findOk");
    EXPECT_FALSE(ok->isEnabled());

    ClickStateImage(*dialog, 0);
    EXPECT_EQ(dialog->StateImage(0), CFindDlg::kStateTicked);
    // ItemValue reads 1 for a ticked row, and it reads 0 after a click that only selects.
    EXPECT_EQ(dialog->ItemValue(0), 1);
    EXPECT_TRUE(ok->isEnabled());
    // The first click ticks row 1 and the second unticks it. OK follows only the most recent
    // toggle, so it is disabled even though row 0 stays ticked.
    ClickStateImage(*dialog, 1);
    ClickStateImage(*dialog, 1);
    EXPECT_EQ(dialog->StateImage(1), CFindDlg::kStateEmpty);
    EXPECT_EQ(dialog->ItemValue(0), 1);
    EXPECT_FALSE(ok->isEnabled()) << "unticking a row disables OK though another stays ticked";

    // A click beside the state image selects the row and ticks nothing.
    QTest::mouseClick(Results(*dialog)->viewport(), Qt::LeftButton, {},
                      dialog->StateImageRect(1).center() + QPoint(60, 0));
    EXPECT_EQ(dialog->ItemValue(1), 0);
    EXPECT_FALSE(ok->isEnabled());

    // Row 1 is ticked again, which enables OK. Accepting writes both ticked paths, in row order,
    // into m_target.
    ClickStateImage(*dialog, 1);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    const std::string folder = identities.Path().string();
    EXPECT_EQ(m_target, (std::vector<std::string>{folder + "/a.DBX", folder + "/b.DBX"}));
}

TEST_F(FindDlgTest, EnterSearchesAndNeverClosesTheDialog) {
    m_dir.Write("Inbox", "");
    auto dialog = MakeDialog();
    auto* name = dialog->findChild<QLineEdit*>("findFileName");
    name->setText("Inbox");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_FALSE(dialog->SearchIdle()) << "Enter started a search";
    ASSERT_TRUE(WaitUntilIdle(*dialog));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Column(*dialog, 2), (std::vector<std::string>{Drive() + "/Inbox"}));
    // Enter on the results, once ticked, searches again rather than taking them.
    QTest::qWait(static_cast<int>(CFindDlg::kRestartGuardMs) + 50);
    ClickStateImage(*dialog, 0);
    // With a row ticked, Enter on the table starts another run rather than accepting; an empty
    // m_target shows OK was not taken.
    QTest::keyClick(Results(*dialog), Qt::Key_Return);
    ASSERT_TRUE(WaitUntilIdle(*dialog));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(m_target.empty());
}

// The next search starts where the last one looked, for the same name; a folder picked then
// is offered again while it exists.
TEST_F(FindDlgTest, TheNextDialogOffersTheLastPlaceAndName) {
    m_dir.Write("picked/Inbox", "");
    const QString picked = QString::fromStdString(Drive() + "/picked");
    {
        // This dialog is destroyed at the end of the block, after searching the picked folder for
        // "Inb". The next dialog is expected to open with that folder and that name.
        auto dialog = MakeDialog();
        auto* roots = dialog->findChild<QComboBox*>("findDriveList");
        CFileDialogs::PushFolderAnswer(picked);
        roots->setCurrentIndex(1);
        dialog->OnRootChosen(1);
        StartSearch(*dialog, "Inb");
        ASSERT_TRUE(WaitUntilIdle(*dialog));
    }
    auto dialog = MakeDialog();
    auto* roots = dialog->findChild<QComboBox*>("findDriveList");
    EXPECT_EQ(roots->currentText(), picked);
    // The tooltip repeats the full root path, which may be too wide for the combo box to show.
    EXPECT_EQ(roots->toolTip(), picked);
    EXPECT_EQ(roots->count(), 3);
    EXPECT_EQ(dialog->findChild<QLineEdit*>("findFileName")->text(), "Inb");
    QTest::mouseClick(Button(*dialog, "findSearch"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntilIdle(*dialog));
    EXPECT_EQ(Column(*dialog, 2), (std::vector<std::string>{Drive() + "/picked/Inbox"}));

    // Gone since: the drive list stands as it is.
    dialog.reset();
    // Once the folder is deleted, a new dialog falls back to the drive and lists only its two
    // usual entries.
    std::filesystem::remove_all(m_dir.Path() / "picked");
    dialog = MakeDialog();
    EXPECT_EQ(dialog->findChild<QComboBox*>("findDriveList")->currentText().toStdString(), Drive());
    EXPECT_EQ(dialog->findChild<QComboBox*>("findDriveList")->count(), 2);
}

TEST_F(FindDlgTest, GrowsWithTheResultsTakingTheRoom) {
    auto dialog = MakeDialog();
    const QSize first = dialog->size();
    // The opening size is also the minimum size, so the dialog can grow but never shrink below it.
    EXPECT_EQ(dialog->minimumSize(), first);
    const QTableWidget* list = Results(*dialog);
    const QRect listBefore = list->geometry();
    const QRect okBefore = Button(*dialog, "findOk")->geometry();
    dialog->resize(first + QSize(400, 200));
    QApplication::processEvents();
    // All of the 400 by 200 growth goes to the result list, and OK moves by the same offset, so it
    // stays anchored to the bottom-right.
    EXPECT_EQ(list->geometry().size(), listBefore.size() + QSize(400, 200));
    EXPECT_EQ(Button(*dialog, "findOk")->geometry(), okBefore.translated(400, 200));
    EXPECT_EQ(list->columnWidth(0) + list->columnWidth(1) + list->columnWidth(2),
              list->viewport()->width())
        << "the path column takes the new width";
}

TEST_F(FindDlgTest, OpensWithTheTemplatesTextsAndRefusesAnEmptyName) {
    auto dialog = MakeDialog();
    EXPECT_EQ(dialog->windowTitle(), "Search");
    EXPECT_EQ(dialog->size(), QSize(695, 514)) << "its first size";
    EXPECT_EQ(GroupTitle(*dialog), "Found files");
    EXPECT_EQ(dialog->findChild<QGroupBox*>("findOptionGroup")->title(), "Search option");
    const QTableWidget* list = Results(*dialog);
    EXPECT_EQ(list->horizontalHeaderItem(0)->text(), "File Name");
    EXPECT_EQ(list->horizontalHeaderItem(1)->text(), "Size");
    EXPECT_EQ(list->horizontalHeaderItem(2)->text(), "Path");
    // Integer division: 695 / 4 = 173 pixels for the name column.
    EXPECT_EQ(list->columnWidth(0), 695 / 4);
    EXPECT_EQ(list->columnWidth(0) + list->columnWidth(1) + list->columnWidth(2),
              list->viewport()->width())
        << "the path column ends at the list's edge, where its elision shows";
    EXPECT_EQ(dialog->findChild<QComboBox*>("findDriveList")->currentText().toStdString(), Drive());
    EXPECT_EQ(Button(*dialog, "findOk")->Text(), "OK");
    EXPECT_EQ(Button(*dialog, "findCancel")->Text(), "Cancel");

    // With the name field empty, Search shows a box and starts no run.
    QTest::mouseClick(Button(*dialog, "findSearch"), Qt::LeftButton);
    EXPECT_TRUE(dialog->SearchIdle());
    ASSERT_EQ(CMessageBox::Shown().size(), 1u);
    EXPECT_EQ(CMessageBox::Shown()[0].text, "Enter file name to search");
    EXPECT_EQ(CMessageBox::Shown()[0].caption, "Information");
}

TEST_F(FindDlgTest, NoDrivesIsReportedAndLeavesTheListEmpty) {
    // Places{} gives no drives at all. The constructor reports this at once, before the dialog is
    // shown, and leaves the drive list empty.
    CFindDlg dialog(&m_target, nullptr, CFindDlg::Places{});
    EXPECT_EQ(dialog.findChild<QComboBox*>("findDriveList")->count(), 0);
    ASSERT_EQ(CMessageBox::Shown().size(), 1u);
    // The expected text ends with a space, and the comparison is exact.
    EXPECT_EQ(CMessageBox::Shown()[0].text, "Drive Info retrieval failed ");
    EXPECT_EQ(CMessageBox::Shown()[0].caption, "ERROR");
    EXPECT_EQ(CMessageBox::Shown()[0].icon, QMessageBox::Critical);
}

}  // namespace
