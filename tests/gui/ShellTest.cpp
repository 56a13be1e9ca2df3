#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>

#include "engine/base/SharedSettings.h"
#include "gui/controls/CTxCtrlCheckBox.h"
#include "gui/controls/CTxStaticWnd.h"
#include "gui/controls/CXHyperLink.h"
#include "gui/shell/CAboutDlg.h"
#include "gui/shell/CFileDialogs.h"
#include "gui/shell/CMainFrame.h"
#include "gui/shell/CMessageBox.h"
#include "gui/shell/CShellOpen.h"
#include "gui/shell/MainView.h"
#include "gui/shell/PageHost.h"
#include "gui/shell/WelcomePage.h"
#include "tests/support/TestSupport.h"

namespace {

using SharedSettings::PagePair;

// A page that notes which page pair was current while it was being built.
class CNotePage : public QWidget {
public:
    CNotePage(QWidget* parent, PagePair* seen) : QWidget(parent) {
        *seen = SharedSettings::GetCurrentPage();
    }
};

// The main window with the welcome page on show; stand-ins for the pages of later issues.
class MainFrameTest : public testing::Test {
protected:
    void SetUp() override {
        for (PagePair pair : {PagePair{2, 2}, PagePair{2, 3}, PagePair{3, 5}}) {
            PageHost::SetPageFactory(
                pair, [this](PageHost* host) { return new CNotePage(host, &m_seenWhileBuilding); });
        }
        CMessageBox::ResetTestSeam();
        m_frame = std::make_unique<CMainFrame>();
        m_frame->View()->OnInitialUpdate();
    }
    void TearDown() override {
        m_frame.reset();
        for (PagePair pair : {PagePair{2, 2}, PagePair{2, 3}, PagePair{3, 5}}) {
            PageHost::SetPageFactory(pair, nullptr);
        }
        SharedSettings::SetCurrentPage({});
        SharedSettings::SetLastOutputFolder("");
        CMessageBox::ResetTestSeam();
    }
    PageHost* Host() const { return m_frame->View()->Host(); }
    QAction* Action(const char* name) const { return m_frame->findChild<QAction*>(name); }

    PagePair m_seenWhileBuilding{-1, -1};
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(MainFrameTest, StartsOnTheWelcomePageWithOnlyNextEnabled) {
    EXPECT_EQ(SharedSettings::GetCurrentPage(), (PagePair{1, 1}));
    ASSERT_NE(Host()->Welcome(), nullptr);
    EXPECT_FALSE(m_frame->IsBackEnabled());
    EXPECT_TRUE(m_frame->IsNextEnabled());
    EXPECT_FALSE(m_frame->IsSaveEnabled());
    EXPECT_FALSE(SharedSettings::GetSaveEnabled());
    EXPECT_EQ(SharedSettings::GetPageHost(), Host());
}

TEST_F(MainFrameTest, TheWelcomePageShowsItsTextsAndKeepsTheDriveOptionHidden) {
    WelcomePage* welcome = Host()->Welcome();
    ASSERT_NE(welcome, nullptr);
    auto* title = welcome->findChild<CTxStaticWnd*>("welcomeTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Text(), "Brivane Mailvane");
    EXPECT_EQ(title->TextFont().pixelSize(), 35);
    EXPECT_EQ(title->TextFont().family(), "Segoe UI");
    EXPECT_EQ(title->TextColour(), QColor(3, 31, 105));
    EXPECT_TRUE(welcome->findChild<CTxStaticWnd*>("welcomeDescription")
                    ->Text()
                    .contains(QString(QChar(0x25CF)) + "  Preview of emails before saving.\n"));
    EXPECT_EQ(welcome->findChild<CTxStaticWnd*>("welcomePressNext")->Text(),
              "Press \"Next\" button to continue with Email Recovery");
    auto* drive = welcome->findChild<CTxCtrlCheckBox*>("welcomeDriveOption");
    ASSERT_NE(drive, nullptr);
    EXPECT_TRUE(drive->isHidden());
    EXPECT_FALSE(drive->GetCheck());
    EXPECT_TRUE(welcome->findChild<CTxStaticWnd*>("welcomeDriveDescription")->isHidden());
}

TEST(AboutBox, ShowsTheNameTheVersionAndTheLink) {
    CAboutDlg about(nullptr);
    EXPECT_EQ(about.windowTitle(), "About ");
    EXPECT_EQ(about.NameText()->Text(), "Mailvane");
    EXPECT_EQ(about.NameText()->TextFont().pixelSize(), 24);
    EXPECT_TRUE(about.VersionText()->Text().contains("Version 1.0"));
    EXPECT_EQ(about.Link()->URL(), CAboutDlg::kProductAddress);
    EXPECT_EQ(about.Link()->Text(), CAboutDlg::kProductAddress);
}

TEST_F(MainFrameTest, ShowPageHoldsZeroZeroWhileBuildingAndThePairAfter) {
    Host()->ShowPage(3, 5);
    EXPECT_EQ(m_seenWhileBuilding, (PagePair{0, 0}));
    EXPECT_EQ(SharedSettings::GetCurrentPage(), (PagePair{3, 5}));
    EXPECT_NE(dynamic_cast<CNotePage*>(Host()->Page()), nullptr);
    EXPECT_EQ(Host()->Welcome(), nullptr);
    EXPECT_EQ(Host()->Page()->geometry(), Host()->rect());
}

TEST_F(MainFrameTest, ARetiredPageIsDeletedByTheEventLoopOrAtTheLatestWithTheHost) {
    Host()->ShowPage(3, 5);
    QPointer<QWidget> first = Host()->Page();
    Host()->ShowPage(2, 2);
    ASSERT_FALSE(first.isNull()) << "deleted only once control is back in the event loop";
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(first->parent(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());

    QPointer<QWidget> second = Host()->Page();
    Host()->ShowPage(1, 1);
    m_frame.reset();
    EXPECT_TRUE(second.isNull()) << "the host deletes what the event loop has not";
}

TEST_F(MainFrameTest, APairWithoutAPageLeavesTheHostEmpty) {
    Host()->ShowPage(4, 4);
    EXPECT_EQ(Host()->Page(), nullptr);
    EXPECT_EQ(SharedSettings::GetCurrentPage(), (PagePair{4, 4}));
}

TEST_F(MainFrameTest, TheWelcomePagesNextButtonLeadsToTheRecoveryPage) {
    auto* next = Host()->Welcome()->findChild<QWidget*>("welcomeNext");
    ASSERT_NE(next, nullptr);
    m_frame->show();
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(SharedSettings::GetCurrentPage(), (PagePair{3, 5}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct NavigationRow {
    const char* name;
    PagePair from;
    bool back;  // else Next
    QMessageBox::StandardButton answer;
    PagePair to;
    const char* question;  // "" when no question is asked
};

class Navigation : public MainFrameTest, public testing::WithParamInterface<NavigationRow> {};

TEST_P(Navigation, BackAndNextFollowTheirTables) {
    const NavigationRow& row = GetParam();
    Host()->ShowPage(row.from.group, row.from.number);
    CMessageBox::PushAnswer(row.answer);
    if (row.back) {
        m_frame->OnBack();
    } else {
        m_frame->OnNext();
    }
    EXPECT_EQ(SharedSettings::GetCurrentPage(), row.to);
    if (row.question[0] == '\0') {
        EXPECT_TRUE(CMessageBox::Shown().empty());
    } else {
        ASSERT_EQ(CMessageBox::Shown().size(), 1u);
        EXPECT_EQ(CMessageBox::Shown()[0].text, row.question);
        EXPECT_EQ(CMessageBox::Shown()[0].caption, "Confirmation");
    }
}

constexpr auto kYes = QMessageBox::Yes;
constexpr auto kNo = QMessageBox::No;

INSTANTIATE_TEST_SUITE_P(
    Table, Navigation,
    testing::Values(
        NavigationRow{"NextFromWelcomeGoesToRecovery", {1, 1}, false, kYes, {3, 5}, ""},
        NavigationRow{"NextFromDrivePageGoesToFoundFiles", {2, 2}, false, kYes, {2, 3}, ""},
        NavigationRow{"NextFromRecoveryDoesNothing", {3, 5}, false, kYes, {3, 5}, ""},
        NavigationRow{"NextFromFoundFilesDoesNothing", {2, 3}, false, kYes, {2, 3}, ""},
        NavigationRow{"NextFromAnUnknownPairDoesNothing", {7, 1}, false, kYes, {7, 1}, ""},
        NavigationRow{"BackFromDrivePageAsksNothing", {2, 2}, true, kNo, {1, 1}, ""},
        NavigationRow{"BackFromRecoveryOnYes", {3, 5}, true, kYes, {1, 1}, "Do you want to move?"},
        NavigationRow{
            "BackFromRecoveryOnNoStays", {3, 5}, true, kNo, {3, 5}, "Do you want to move?"},
        NavigationRow{"BackFromFoundFilesOnYes",
                      {2, 3},
                      true,
                      kYes,
                      {2, 2},
                      "Do you want to move to last page?"},
        NavigationRow{"BackFromFoundFilesOnNoStays",
                      {2, 3},
                      true,
                      kNo,
                      {2, 3},
                      "Do you want to move to last page?"},
        NavigationRow{"BackFromWelcomeDoesNothing", {1, 1}, true, kYes, {1, 1}, ""},
        NavigationRow{"BackFromAnUnknownPairDoesNothing", {0, 0}, true, kYes, {0, 0}, ""}),
    testing_support::RowName());

TEST_F(MainFrameTest, OpenRecoveredFolderAndImportAreGreyedUntilAnExportHasRun) {
    m_frame->UpdateCommandStates();
    EXPECT_FALSE(Action("actionOpenRecoveredFolder")->isEnabled());
    EXPECT_FALSE(Action("actionImportRecoveredFile")->isEnabled());
    SharedSettings::SetLastOutputFolder("/tmp/out/Brivane_Thunderbird_Recovered_Emails_1_2_3");
    m_frame->UpdateCommandStates();
    EXPECT_TRUE(Action("actionOpenRecoveredFolder")->isEnabled());
    EXPECT_TRUE(Action("actionImportRecoveredFile")->isEnabled());
    EXPECT_TRUE(Action("actionHelpManual")->isEnabled());
}

TEST_F(MainFrameTest, HelpAndFolderCommandsOpenWithTheDesktopHandler) {
    std::vector<QUrl> opened;
    CShellOpen::SetHandler([&](const QUrl& url) {
        opened.push_back(url);
        return false;  // no handler: nothing may be reported
    });
    SharedSettings::SetLastOutputFolder("/tmp/out/Brivane_Thunderbird_Recovered_Emails_1_2_3");
    Action("actionHelpManual")->trigger();
    m_frame->OnImportRecoveredFile();
    m_frame->OnOpenRecoveredFolder();
    CShellOpen::SetHandler([](const QUrl&) { return true; });

    const QUrl manual =
        QUrl::fromLocalFile(QString::fromStdString(ProgramDirectory()) + "vnhp.html");
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], manual);
    EXPECT_EQ(opened[1], manual);
    EXPECT_EQ(opened[2].toLocalFile(), "/tmp/out/Brivane_Thunderbird_Recovered_Emails_1_2_3");
    EXPECT_TRUE(CMessageBox::Shown().empty());
}

TEST_F(MainFrameTest, SaveFlagFollowsSetSaveEnabledAndSaveRunsTheInstalledCommand) {
    int saves = 0;
    m_frame->OnSave();
    CMainFrame::SetSaveCommand([&](CMainFrame&) { ++saves; });
    m_frame->SetSaveEnabled(true);
    EXPECT_TRUE(SharedSettings::GetSaveEnabled());
    m_frame->UpdateCommandStates();
    EXPECT_TRUE(Action("actionSave")->isEnabled());
    Action("actionSave")->trigger();
    EXPECT_EQ(saves, 1);
    CMainFrame::SetSaveCommand(nullptr);
    m_frame->SetSaveEnabled(false);
    EXPECT_FALSE(SharedSettings::GetSaveEnabled());
}

TEST_F(MainFrameTest, ClosingAsksFirstAndNoKeepsTheWindow) {
    m_frame->show();
    CMessageBox::PushAnswer(QMessageBox::No);
    EXPECT_FALSE(m_frame->close());
    EXPECT_TRUE(m_frame->isVisible());
    EXPECT_NE(Host()->Page(), nullptr);
    CMessageBox::PushAnswer(QMessageBox::Yes);
    EXPECT_TRUE(m_frame->close());
    EXPECT_EQ(Host()->Page(), nullptr);
    ASSERT_EQ(CMessageBox::Shown().size(), 2u);
    EXPECT_EQ(CMessageBox::Shown()[0].text, "Do you want to close the application?");
}

TEST_F(MainFrameTest, BrowseForDestinationUsesTheFolderBrowserWithItsTitle) {
    CFileDialogs::AskedTitles().clear();
    CFileDialogs::PushFolderAnswer("/tmp/dest");
    EXPECT_EQ(m_frame->BrowseForDestination(), "/tmp/dest");
    EXPECT_EQ(m_frame->BrowseForDestination(), "") << "cancel";
    EXPECT_EQ(CFileDialogs::AskedTitles().value(0),
              "Select destination path to save recovered file.");
}

TEST_F(MainFrameTest, TheWindowHasItsFixedSizeAndTitle) {
    EXPECT_EQ(m_frame->size(), QSize(1000, 700));
    EXPECT_EQ(m_frame->minimumSize(), m_frame->maximumSize());
    EXPECT_EQ(m_frame->windowTitle(), "Brivane Mailvane (Version 1.0)");
    EXPECT_FALSE(m_frame->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(m_frame->windowFlags() & Qt::WindowMinimizeButtonHint);
}

}  // namespace
