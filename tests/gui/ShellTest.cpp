/*
 * Exercises the main window, its page host, the welcome page and the about box with Qt's test
 * tools. The message box and file dialog test seams supply answers in place of user input. Most
 * tests use a fixture that builds the frame with a note page for each later page and shows the
 * welcome page first, so navigation can be checked by page id alone. A parameterised table drives
 * Back and Next from each page and checks where they lead and which confirmation question, if any,
 * was asked. Other tests cover command enabling, help and folder opening through the recorded
 * desktop handler, focus, window size and close confirmation.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "engine/platform/Paths.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/MainView.h"
#include "gui/controls/CTxCtrlCheckBox.h"
#include "gui/controls/CTxStaticWnd.h"
#include "gui/controls/CXHyperLink.h"
#include "gui/desktop/CFileDialogs.h"
#include "gui/desktop/CMessageBox.h"
#include "gui/desktop/GuiSettings.h"
#include "gui/shell/CAboutDlg.h"
#include "gui/shell/HelpWindow.h"
#include "gui/shell/PageHost.h"
#include "gui/shell/WelcomePage.h"
#include "tests/gui/ShellStandIn.h"
#include "tests/support/TestSupport.h"

namespace {

// Welcome and None get no factory here; the welcome page is reached through the host's own Welcome
// accessor.
constexpr PageId kRegistered[] = {PageId::Drives, PageId::FoundFiles, PageId::Recovery,
                                  PageId::DiskRecovery};

// A page that notes which page was current while it was being built, and which shell it got.
class CNotePage : public QWidget {
public:
    // Reads the host's current page inside the constructor, that is while the factory is running,
    // so a test can see what the host reports mid-build.
    CNotePage(PageHost* host, AppShell& shell, PageId* seen, AppShell** seenShell) : QWidget(host) {
        *seen = host->CurrentPage();
        *seenShell = &shell;
    }
};

// The main window with the welcome page on show; stand-ins for the pages of later issues.
class MainFrameTest : public testing::Test {
protected:
    // Resets the message box seam first, so answers or records left by an earlier test do not
    // carry over; the save command here only counts calls.
    void SetUp() override {
        CMessageBox::ResetTestSeam();
        BuildFrame(NotePages(), [this](AppShell&) { ++m_saves; });
    }
    void TearDown() override {
        // Destroys the frame, and with it the host and any pages it still holds, before the seam
        // is reset.
        m_frame.reset();
        CMessageBox::ResetTestSeam();
    }
    PageHost::PageFactories NotePages() {
        PageHost::PageFactories pages;
        for (PageId page : kRegistered) {
            // Every factory writes into the same two fields, so they hold what the most recently
            // built page saw.
            pages[page] = [this](PageHost* host, AppShell& shell) {
                return new CNotePage(host, shell, &m_seenWhileBuilding, &m_shellHandedIn);
            };
        }
        return pages;
    }
    void BuildFrame(PageHost::PageFactories pages, std::function<void(AppShell&)> save) {
        // The old frame is destroyed before the new one is made, so tests that rebuild never have
        // two frames at once.
        m_frame.reset();
        m_frame = std::make_unique<CMainFrame>(
            MainFrameParts{std::move(pages), std::move(save), &m_desktop});
        // Shows the welcome page, which every fixture test takes as its starting point.
        m_frame->View()->ShowFirstPage();
    }
    PageHost* Host() const { return m_frame->View()->Host(); }
    QAction* Action(const char* name) const { return m_frame->findChild<QAction*>(name); }

    // Starts at Welcome, so the later check for None can only pass if a factory actually ran.
    PageId m_seenWhileBuilding = PageId::Welcome;
    AppShell* m_shellHandedIn = nullptr;
    int m_saves = 0;
    testing_support::CDesktopRecorder m_desktop;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(MainFrameTest, StartsOnTheWelcomePageWithOnlyNextEnabled) {
    EXPECT_EQ(m_frame->CurrentPage(), PageId::Welcome);
    ASSERT_NE(Host()->Welcome(), nullptr);
    EXPECT_FALSE(m_frame->IsBackEnabled());
    EXPECT_TRUE(m_frame->IsNextEnabled());
    EXPECT_FALSE(m_frame->IsSaveEnabled());
}

TEST_F(MainFrameTest, TheWelcomePageShowsItsTextsAndTheDriveOption) {
    WelcomePage* welcome = Host()->Welcome();
    ASSERT_NE(welcome, nullptr);
    auto* title = welcome->findChild<CTxStaticWnd*>("welcomeTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Text(), "Brivane Mailvane");
    EXPECT_EQ(title->TextFont().pixelSize(), 35);
    EXPECT_EQ(title->TextFont().family(), "Segoe UI");
    EXPECT_EQ(title->TextColour(), QColor(3, 31, 105));
    // Looks for the bullet character followed by two spaces, the form the description's list items
    // take.
    EXPECT_TRUE(welcome->findChild<CTxStaticWnd*>("welcomeDescription")
                    ->Text()
                    .contains(QString(QChar(0x25CF)) + "  Preview emails before saving them.\n"));
    EXPECT_EQ(welcome->findChild<CTxStaticWnd*>("welcomePressNext")->Text(),
              "Press \"Next\" to continue with the email recovery.");
    auto* drive = welcome->findChild<CTxCtrlCheckBox*>("welcomeDriveOption");
    ASSERT_NE(drive, nullptr);
    EXPECT_TRUE(drive->isVisibleTo(welcome));
    EXPECT_FALSE(drive->GetCheck());
    EXPECT_TRUE(welcome->findChild<CTxStaticWnd*>("welcomeDriveDescription")->isVisibleTo(welcome));
}

// The drive option leads to the disk page, whichever Next is pressed; ticked off again, Next
// leads to the mailboxes.
TEST_F(MainFrameTest, TheDriveOptionLeadsToTheDiskPage) {
    auto* drive = Host()->Welcome()->findChild<CTxCtrlCheckBox*>("welcomeDriveOption");
    // A real click toggles the box, so the state Next reads is the welcome page's own.
    drive->click();
    ASSERT_TRUE(Host()->Welcome()->IsDriveOptionTicked());
    m_frame->OnNext();
    EXPECT_EQ(m_frame->CurrentPage(), PageId::DiskRecovery);
    m_frame->OnBack();
    ASSERT_EQ(m_frame->CurrentPage(), PageId::Welcome);

    // Looked up again after Back rather than reused, since the welcome page on show need not be
    // the same object.
    drive = Host()->Welcome()->findChild<CTxCtrlCheckBox*>("welcomeDriveOption");
    // Two clicks tick and then untick, leaving the box clear, so Next takes the default route to
    // Recovery.
    drive->click();
    drive->click();
    EXPECT_FALSE(Host()->Welcome()->IsDriveOptionTicked());
    m_frame->OnNext();
    EXPECT_EQ(m_frame->CurrentPage(), PageId::Recovery);
}

TEST(AboutBox, ShowsTheNameTheVersionAndTheLink) {
    testing_support::CDesktopRecorder desktop;
    // The recorder takes the desktop's place, so the about box's link opens nothing.
    CAboutDlg about(nullptr, desktop);
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_EQ(about.NameText()->Text(), "Mailvane");
    EXPECT_EQ(about.NameText()->TextFont().pixelSize(), 24);
    EXPECT_TRUE(about.VersionText()->Text().contains("Version 1.0"));
    EXPECT_EQ(about.Link()->URL(), CAboutDlg::kProductAddress);
    EXPECT_EQ(about.Link()->Text(), CAboutDlg::kProductAddress);
}

TEST_F(MainFrameTest, ShowPageHoldsNoneWhileBuildingAndThePageAfterAndHandsInTheFrame) {
    // Going through the frame's ShowPage means the factory receives the frame itself as the shell.
    m_frame->ShowPage(PageId::Recovery);
    // None seen during the build shows the host clears the current page before calling the factory
    // and sets the new one only afterwards.
    EXPECT_EQ(m_seenWhileBuilding, PageId::None);
    EXPECT_EQ(m_shellHandedIn, static_cast<AppShell*>(m_frame.get()));
    EXPECT_EQ(m_frame->CurrentPage(), PageId::Recovery);
    EXPECT_NE(dynamic_cast<CNotePage*>(Host()->Page()), nullptr);
    EXPECT_EQ(Host()->Welcome(), nullptr);
    // The new page fills the host's whole area.
    EXPECT_EQ(Host()->Page()->geometry(), Host()->rect());
}

TEST_F(MainFrameTest, ARetiredPageIsDeletedByTheEventLoopOrAtTheLatestWithTheHost) {
    Host()->ShowPage(PageId::Drives);
    QPointer<QWidget> first = Host()->Page();
    Host()->ShowPage(PageId::FoundFiles);
    // A retired page is hidden and unparented at once, but destroyed only when posted
    // DeferredDelete events are processed.
    ASSERT_FALSE(first.isNull()) << "deleted only once control is back in the event loop";
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(first->parent(), nullptr);
    // Processing the posted deletions here does what a return to the event loop would.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    QPointer<QWidget> second = Host()->Page();
    Host()->ShowPage(PageId::Welcome);
    // Destroying the frame destroys the host, which must delete the retired page itself because no
    // deferred events have run.
    m_frame.reset();
    EXPECT_TRUE(second.isNull()) << "the host deletes what the event loop has not";
}

TEST_F(MainFrameTest, APageWithoutAFactoryLeavesTheHostEmpty) {
    PageHost::PageFactories pages = NotePages();
    pages.erase(PageId::Recovery);
    // An empty save command is enough, since only the missing factory matters here.
    BuildFrame(std::move(pages), {});
    Host()->ShowPage(PageId::Recovery);
    EXPECT_EQ(Host()->Page(), nullptr);
    // The current page still changes even though nothing was built.
    EXPECT_EQ(m_frame->CurrentPage(), PageId::Recovery);
}

TEST_F(MainFrameTest, TheWelcomePagesNextButtonLeadsToTheRecoveryPage) {
    auto* next = Host()->Welcome()->findChild<QWidget*>("welcomeNext");
    ASSERT_NE(next, nullptr);
    // The frame is shown so the mouse click lands on a visible button.
    m_frame->show();
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(m_frame->CurrentPage(), PageId::Recovery);
    // Runs the deferred deletion of the page the click retired before the fixture tears down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One row of the navigation table, holding the start page, which button, the queued answer, the
// expected page and the expected question text.
struct NavigationRow {
    const char* name;
    PageId from;
    bool back;  // else Next
    QMessageBox::StandardButton answer;
    PageId to;
    const char* question;  // "" when no question is asked
};

class Navigation : public MainFrameTest, public testing::WithParamInterface<NavigationRow> {};

TEST_P(Navigation, BackAndNextFollowTheirTables) {
    const NavigationRow& row = GetParam();
    Host()->ShowPage(row.from);
    // The answer is queued even for rows that expect no question; those rows check that no box
    // appeared, so an unused answer has no effect.
    CMessageBox::PushAnswer(row.answer);
    if (row.back) {
        m_frame->OnBack();
    } else {
        m_frame->OnNext();
    }
    EXPECT_EQ(m_frame->CurrentPage(), row.to);
    // An empty question means the move must not have shown any box.
    if (row.question[0] == '\0') {
        EXPECT_TRUE(CMessageBox::Shown().empty());
    } else {
        ASSERT_EQ(CMessageBox::Shown().size(), 1u);
        EXPECT_EQ(CMessageBox::Shown()[0].text, row.question);
        EXPECT_EQ(CMessageBox::Shown()[0].caption, "Confirmation");
    }
}

constexpr const char* kBackFromRecovery =
    "Do you want to go back to the start page?\n\nThe chosen user and profile, the ticked "
    "folders and the opened mailbox are kept, and are here again when you press Next.";
// Short aliases keep each table row on one line.
constexpr auto kYes = QMessageBox::Yes;
constexpr auto kNo = QMessageBox::No;
using enum PageId;

// Next moves only from Welcome and Drives. Back from Recovery and FoundFiles asks first and stays
// put on No, while Back from Drives and DiskRecovery goes straight to Welcome. None, and every
// other page and button pair, keeps its page and asks nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, Navigation,
    testing::Values(
        NavigationRow{"NextFromWelcomeGoesToRecovery", Welcome, false, kYes, Recovery, ""},
        NavigationRow{"NextFromDrivePageGoesToFoundFiles", Drives, false, kYes, FoundFiles, ""},
        NavigationRow{"NextFromRecoveryDoesNothing", Recovery, false, kYes, Recovery, ""},
        NavigationRow{"NextFromFoundFilesDoesNothing", FoundFiles, false, kYes, FoundFiles, ""},
        NavigationRow{"NextFromNoPageDoesNothing", None, false, kYes, None, ""},
        NavigationRow{"BackFromDrivePageAsksNothing", Drives, true, kNo, Welcome, ""},
        NavigationRow{"BackFromDiskPageAsksNothing", DiskRecovery, true, kNo, Welcome, ""},
        NavigationRow{"NextFromDiskPageDoesNothing", DiskRecovery, false, kYes, DiskRecovery, ""},
        NavigationRow{"BackFromRecoveryOnYes", Recovery, true, kYes, Welcome, kBackFromRecovery},
        NavigationRow{"BackFromRecoveryOnNoStays", Recovery, true, kNo, Recovery,
                      kBackFromRecovery},
        NavigationRow{"BackFromFoundFilesOnYes", FoundFiles, true, kYes, Drives,
                      "Do you want to move to last page?"},
        NavigationRow{"BackFromFoundFilesOnNoStays", FoundFiles, true, kNo, FoundFiles,
                      "Do you want to move to last page?"},
        NavigationRow{"BackFromWelcomeDoesNothing", Welcome, true, kYes, Welcome, ""},
        NavigationRow{"BackFromNoPageDoesNothing", None, true, kYes, None, ""}),
    testing_support::RowName());

TEST_F(MainFrameTest, OpenRecoveredFolderAndImportAreGreyedUntilAnExportHasRun) {
    // The action states are read only after an explicit UpdateCommandStates, which refreshes them.
    m_frame->UpdateCommandStates();
    EXPECT_FALSE(Action("actionOpenRecoveredFolder")->isEnabled());
    EXPECT_FALSE(Action("actionImportRecoveredFile")->isEnabled());
    // Setting any last output folder counts as an export having run.
    m_frame->SetLastOutputFolder("/tmp/out/Brivane_Thunderbird_Recovered_Emails_1_2_3");
    m_frame->UpdateCommandStates();
    EXPECT_TRUE(Action("actionOpenRecoveredFolder")->isEnabled());
    EXPECT_TRUE(Action("actionImportRecoveredFile")->isEnabled());
    EXPECT_TRUE(Action("actionHelpManual")->isEnabled());
}

TEST_F(MainFrameTest, HelpAndFolderCommandsOpenWithTheDesktopHandler) {
    // Taken by reference, so it sees the opens made below.
    const std::vector<QUrl>& opened = m_desktop.opened;
    m_frame->SetLastOutputFolder("/tmp/out/Brivane_Thunderbird_Recovered_Emails_1_2_3");
    Action("actionHelpManual")->trigger();
    m_frame->OnOpenRecoveredFolder();
    m_frame->OnImportRecoveredFile();

    const QUrl manual =
        QUrl::fromLocalFile(QString::fromStdString(ProgramDirectory()) + "vnhp.html");
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], manual);
    EXPECT_EQ(opened[1].toLocalFile(), "/tmp/out/Brivane_Thunderbird_Recovered_Emails_1_2_3");
    // The import help is the same manual address with the import fragment added.
    EXPECT_EQ(opened[2].adjusted(QUrl::RemoveFragment), manual);
    EXPECT_EQ(opened[2].fragment(), "import") << "the manual's import section";
    EXPECT_TRUE(CMessageBox::Shown().empty());
    // With the desktop answering true, no help window of the program's own is created.
    EXPECT_EQ(m_frame->Help(), nullptr);
}

// Without a desktop handler the manual opens in the program's own window and the folder's
// path is shown to copy; the import instructions always come from the manual's section.
TEST_F(MainFrameTest, NoDeadEndsWhenTheDesktopCannotOpen) {
    // Answering false makes every desktop open fail, so the fallbacks run.
    m_desktop.answer = false;
    m_frame->SetLastOutputFolder("/tmp/out/Recovered_1");
    Action("actionHelpManual")->trigger();
    ASSERT_NE(m_frame->Help(), nullptr);
    EXPECT_TRUE(m_frame->Help()->isVisible());
    m_frame->OnOpenRecoveredFolder();
    ASSERT_EQ(CMessageBox::Shown().size(), 1u);
    EXPECT_TRUE(CMessageBox::Shown()[0].text.endsWith("\n/tmp/out/Recovered_1"));

    m_frame->Help()->close();
    // Once the deferred deletion has run, Help reports null, so the next request builds a fresh
    // window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m_frame->Help(), nullptr);
    m_frame->OnImportRecoveredFile();
    ASSERT_NE(m_frame->Help(), nullptr);
    EXPECT_TRUE(m_frame->Help()->isVisible());
}

// Import Recovered Emails in the modal saving log: the help comes in front of the log and takes
// input, and is modeless again when opened from the main window.
TEST_F(MainFrameTest, HelpAskedForFromAModalDialogComesInFrontOfIt) {
    m_desktop.answer = false;
    m_frame->show();
    QDialog log(m_frame.get());
    QWidget* inFront = nullptr;
    bool helpShown = false;
    // The timer fires inside the local event loop of log.exec, so the help is opened while the
    // modal log is running.
    QTimer::singleShot(0, &log, [&] {
        m_frame->OpenImportHelp();
        helpShown = m_frame->Help() != nullptr && m_frame->Help()->isVisible();
        inFront = QApplication::activeModalWidget();
        m_frame->Help()->close();
        // Rejecting ends exec so the test can go on.
        log.reject();
    });
    log.exec();
    // Restores the recorder's answer so later opens in this test succeed again.
    m_desktop.answer = true;
    EXPECT_TRUE(helpShown);
    EXPECT_NE(inFront, &log) << "the help is not left behind the log";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m_frame->Help(), nullptr);

    m_desktop.answer = false;
    Action("actionHelpManual")->trigger();
    m_desktop.answer = true;
    ASSERT_NE(m_frame->Help(), nullptr);
    // Opened with no modal dialog running, the help window is not modal.
    EXPECT_EQ(m_frame->Help()->windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// After Next the keyboard is on the new page's first control, not on a banner button.
TEST_F(MainFrameTest, NextPutsTheKeyboardOnThePagesFirstControl) {
    PageHost::PageFactories pages = NotePages();
    // Replaces the Recovery factory with a page whose first child is a line edit followed by a
    // button, to see which one takes focus.
    pages[PageId::Recovery] = [](PageHost* host, AppShell&) {
        auto* page = new QWidget(host);
        auto* first = new QLineEdit(page);
        first->setObjectName("firstControl");
        new QPushButton("Later", page);
        return page;
    };
    BuildFrame(std::move(pages), {});
    m_frame->show();
    // Focus is only handed out within an active window, so the frame is activated before Return is
    // pressed.
    QApplication::setActiveWindow(m_frame.get());
    // Return on the welcome page's Next button triggers it, as a click would.
    QTest::keyClick(Host()->Welcome()->findChild<QWidget*>("welcomeNext"), Qt::Key_Return);
    ASSERT_EQ(m_frame->CurrentPage(), PageId::Recovery);
    const QWidget* focused = m_frame->focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->objectName(), "firstControl");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Back and Next bring the same recovery page back, with whatever the user chose on it.
TEST_F(MainFrameTest, BackThenNextShowsTheSameRecoveryPageAgain) {
    m_frame->OnNext();
    QPointer<QWidget> recovery = Host()->Page();
    ASSERT_FALSE(recovery.isNull());
    // A dynamic property marks the page, so the test can tell whether its state survived the round
    // trip.
    recovery->setProperty("choice", 7);
    // Back from Recovery asks first; Yes is queued so the move goes ahead.
    CMessageBox::PushAnswer(QMessageBox::Yes);
    m_frame->OnBack();
    EXPECT_EQ(m_frame->CurrentPage(), PageId::Welcome);
    // Even after deferred deletions run, the recovery page survives, because the host keeps it
    // rather than retiring it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(recovery.isNull()) << "kept while the welcome page shows";
    EXPECT_FALSE(recovery->isVisible());
    m_frame->OnNext();
    EXPECT_EQ(Host()->Page(), recovery.data());
    EXPECT_EQ(recovery->property("choice").toInt(), 7);

    CMessageBox::PushAnswer(QMessageBox::Yes);
    m_frame->OnBack();
    // Dropping the kept pages lets the recovery page be deleted once deferred events run.
    Host()->DiscardKeptPages();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(recovery.isNull()) << "another source starts afresh";
}

TEST_F(MainFrameTest, SaveFlagFollowsSetSaveEnabledAndSaveRunsTheFramesCommand) {
    m_frame->SetSaveEnabled(true);
    EXPECT_TRUE(m_frame->IsSaveEnabled());
    m_frame->UpdateCommandStates();
    EXPECT_TRUE(Action("actionSave")->isEnabled());
    // Triggering the action runs the save command given to the frame, which counts in m_saves.
    Action("actionSave")->trigger();
    EXPECT_EQ(m_saves, 1);
    m_frame->SetSaveEnabled(false);
    EXPECT_FALSE(m_frame->IsSaveEnabled());

    // Rebuilt with an empty save command, while m_saves keeps its count of 1.
    BuildFrame(NotePages(), {});
    m_frame->SetSaveEnabled(true);
    m_frame->OnSave();  // a frame without a Save command does nothing
    EXPECT_EQ(m_saves, 1);
}

TEST_F(MainFrameTest, ClosingAsksFirstAndNoKeepsTheWindow) {
    m_frame->show();
    // No to the close question rejects the close, so close returns false and the pages stay.
    CMessageBox::PushAnswer(QMessageBox::No);
    EXPECT_FALSE(m_frame->close());
    EXPECT_TRUE(m_frame->isVisible());
    EXPECT_NE(Host()->Page(), nullptr);
    CMessageBox::PushAnswer(QMessageBox::Yes);
    EXPECT_TRUE(m_frame->close());
    // An accepted close empties the host.
    EXPECT_EQ(Host()->Page(), nullptr);
    // Two questions were shown, one for each close attempt.
    ASSERT_EQ(CMessageBox::Shown().size(), 2u);
    EXPECT_EQ(CMessageBox::Shown()[0].text, "Do you want to close the application?");
}

TEST_F(MainFrameTest, TheNextStartKeepsTheSizeTheWindowWasClosedAt) {
    // An empty stored geometry counts as none, so RestoreGeometry reports false.
    WriteGuiSetting("mainWindow/geometry", QByteArray());  // as on the first start
    EXPECT_FALSE(CMainFrame().RestoreGeometry()) << "the first start is centred by the caller";
    m_frame->show();
    m_frame->resize(1300, 850);
    // Spins the event loop once so the resize is handled before closing.
    QTest::qWait(0);
    CMessageBox::PushAnswer(QMessageBox::No);
    ASSERT_FALSE(m_frame->close());
    CMainFrame unconfirmed;
    // The cancelled close wrote nothing, so the stored value is still the empty one.
    EXPECT_FALSE(unconfirmed.RestoreGeometry()) << "a cancelled close keeps nothing";
    CMessageBox::PushAnswer(QMessageBox::Yes);
    ASSERT_TRUE(m_frame->close());
    CMainFrame next;
    // Only the confirmed close stored the geometry, here 1300 by 850.
    EXPECT_TRUE(next.RestoreGeometry());
    EXPECT_EQ(next.size(), QSize(1300, 850));
}

TEST_F(MainFrameTest, BrowseForDestinationUsesTheFolderBrowserWithItsTitle) {
    CFileDialogs::AskedTitles().clear();
    // One queued answer is given; the first browse returns it, and the second finds none and comes
    // back empty, as on cancel.
    CFileDialogs::PushFolderAnswer("/tmp/dest");
    EXPECT_EQ(m_frame->BrowseForDestination(), "/tmp/dest");
    EXPECT_EQ(m_frame->BrowseForDestination(), "") << "cancel";
    // value(0) yields an empty string if no title was recorded, so a missing title fails the check
    // without indexing past the end.
    EXPECT_EQ(CFileDialogs::AskedTitles().value(0),
              "Select destination path to save recovered file.");
}

TEST_F(MainFrameTest, TheWindowStartsAtItsDesignedSizeAndGrows) {
    // The minimum equals the starting size, so the window can grow but never shrink below 1000 by
    // 700.
    EXPECT_EQ(m_frame->size(), QSize(1000, 700));
    EXPECT_EQ(m_frame->minimumSize(), QSize(1000, 700));
    EXPECT_GT(m_frame->maximumSize().width(), 1600);
    EXPECT_EQ(m_frame->windowTitle(), "Brivane Mailvane (Version 1.0)");
    m_frame->show();
    m_frame->resize(1600, 1000);
    QTest::qWait(0);
    // The host takes the full width and the central widget's height less 100 pixels; at a window
    // of 1600 by 1000 the host is 1600 wide.
    EXPECT_EQ(Host()->size(), QSize(1600, m_frame->centralWidget()->height() - 100));
    EXPECT_EQ(Action("actionSave")->shortcut(), QKeySequence(QKeySequence::Save));
    EXPECT_EQ(Action("actionHelpManual")->shortcut(), QKeySequence(QKeySequence::HelpContents));
}

TEST_F(MainFrameTest, ReturnOnTheWelcomePagePressesNext) {
    m_frame->show();
    QWidget* next = Host()->Welcome()->findChild<QWidget*>("welcomeNext");
    ASSERT_NE(next, nullptr);
    QApplication::setActiveWindow(m_frame.get());
    // Next starts with keyboard focus once the window is active, so Return presses it.
    EXPECT_TRUE(next->hasFocus()) << "the keyboard starts on the default button";
    QTest::keyClick(next, Qt::Key_Return);
    EXPECT_EQ(m_frame->CurrentPage(), PageId::Recovery);
    // Runs the deferred deletion of the retired welcome page before teardown.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
