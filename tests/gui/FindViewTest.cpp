/*
 * Drives a CFindView through a recording panes sink and the file-dialog test seams. Queued answers
 * stand in for the Browse dialog, and the recorder's log shows what the view asked the tree to do.
 * Each Browse or Find appends to the view's chosen list and then rebuilds the tree from the whole
 * list, so every choice logs a clearTree call followed by a files call. The Find test drives the
 * modal search dialog from a zero-delay timer, because the click that opens it only returns once
 * the dialog closes.
 */
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

#include "gui/controls/CTxStaticWnd.h"
#include "gui/controls/GradientButton.h"
#include "gui/desktop/CFileDialogs.h"
#include "gui/find/CFindDlg.h"
#include "gui/find/CFindView.h"
#include "tests/gui/PanesRecorder.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::CTempDir;

using Call = testing_support::CPanesRecorder::Call;

class FindViewTest : public testing::Test {
protected:
    // Looks the button up by object name, so these tests depend on the view naming its buttons
    // findBrowse and findFind.
    static void Click(CFindView& view, const char* button) {
        QTest::mouseClick(view.findChild<GradientButton*>(button), Qt::LeftButton);
    }

    testing_support::CPanesRecorder m_panes;
    // A reference into the recorder's log, so tests can read and clear the calls directly.
    std::vector<Call>& m_log = m_panes.log;
};

TEST_F(FindViewTest, BrowseAppendsInOrderWithDuplicatesAndRebuildsTheTreeFromTheWholeList) {
    CFindView view(nullptr, m_panes);
    // AskedTitles is static and outlives each test, so it is emptied before counting the dialogs
    // this test opens.
    CFileDialogs::AskedTitles().clear();
    CFileDialogs::PushFilesAnswer({"/m/Inbox", "/m/Sent"});
    CFileDialogs::PushFilesAnswer({"/m/Inbox"});
    Click(view, "findBrowse");
    Click(view, "findBrowse");
    const std::vector<std::string> all = {"/m/Inbox", "/m/Sent", "/m/Inbox"};
    EXPECT_EQ(view.ChosenFiles(), all);
    // Four entries, because each of the two clicks logs a clearTree and a files call; only the
    // second pair is checked.
    ASSERT_EQ(m_log.size(), 4u);
    EXPECT_EQ(m_log[2], (Call{"clearTree", {}}));
    EXPECT_EQ(m_log[3], (Call{"files", all}));
    EXPECT_EQ(CFileDialogs::AskedTitles().size(), 2);

    // Cancelling adds nothing, but the tree is still rebuilt from what was chosen before.
    m_log.clear();
    // No answer is queued, so the seam acts as a cancel. OnBrowse still returns true, unlike the
    // empty case below, because earlier choices remain.
    EXPECT_TRUE(view.OnBrowse());
    EXPECT_EQ(view.ChosenFiles(), all);
    EXPECT_EQ(m_log, (std::vector<Call>{{"clearTree", {}}, {"files", all}}));
}

TEST_F(FindViewTest, NothingChosenOnlyClearsTheTree) {
    CFindView view(nullptr, m_panes);
    // With nothing chosen and no answer queued, OnBrowse returns false and logs only clearTree,
    // with no files call.
    EXPECT_FALSE(view.OnBrowse());
    EXPECT_EQ(m_log, (std::vector<Call>{{"clearTree", {}}}));
}

TEST_F(FindViewTest, TheBrowseFilterOffersFilesWithoutADot) {
    const QString filter = CFindView::kBrowseFilter;
    EXPECT_TRUE(filter.startsWith("Thunderbird Data Files ("));
    // section('(', 1) keeps the text after the first parenthesis and chopped(1) drops the closing
    // one. What remains is the space-separated pattern list that QDir::match accepts.
    const QString patterns = filter.section('(', 1).chopped(1);
    EXPECT_TRUE(QDir::match(patterns, "Inbox")) << "mailbox files have no extension";
    EXPECT_TRUE(QDir::match(patterns, "Inbox.msf"));
}

TEST_F(FindViewTest, FindAppendsTheTickedHitsOfTheSearchDialog) {
    CTempDir data;
    data.Write("Identities/main.DBX", "");
    // The hit checked below comes from the folder set here, so the variable is pointed at the
    // temporary folder holding one data file.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.Path().string()));
    CFindView view(nullptr, m_panes);
    bool driven = false;
    // The single-shot runs once the modal dialog's own event loop is spinning inside the Find
    // click. It ticks the first result row at its state image and presses OK. If no modal dialog
    // is active it returns early, leaving driven false.
    QTimer::singleShot(0, &view, [&driven] {
        auto* dialog = qobject_cast<CFindDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        // Pending events are processed first so that row 0's state image rect is current before
        // the click aims at it.
        QApplication::processEvents();
        QTest::mouseClick(dialog->findChild<QAbstractItemView*>("findResultList")->viewport(),
                          Qt::LeftButton, {}, dialog->StateImageRect(0).center());
        QTest::mouseClick(dialog->findChild<GradientButton*>("findOk"), Qt::LeftButton);
        driven = true;
    });
    Click(view, "findFind");
    // Restored right after the modal click returns and before any ASSERT could end the test early
    // and skip the restore.
    qputenv("XDG_DATA_HOME", saved);
    ASSERT_TRUE(driven);
    const std::vector<std::string> chosen = {(data.Path() / "Identities/main.DBX").string()};
    EXPECT_EQ(view.ChosenFiles(), chosen);
    EXPECT_EQ(m_log, (std::vector<Call>{{"clearTree", {}}, {"files", chosen}}));
}

TEST_F(FindViewTest, ControlsSitInTheirRectangles) {
    QWidget host;
    host.resize(193, 95);
    CFindView view(&host, m_panes);
    const auto geometry = [&view](const char* name) {
        return view.findChild<QWidget*>(name)->geometry();
    };
    EXPECT_EQ(geometry("findTitle").topLeft(), QPoint(10, 10));
    EXPECT_EQ(geometry("findBrowseLabel").topLeft(), QPoint(10, 40));
    EXPECT_EQ(geometry("findFindLabel").topLeft(), QPoint(10, 72));
    EXPECT_EQ(geometry("findFindLabel").width(), 50);
    // The buttons start at 60, or right of "Browse:" where the face draws it wider.
    const auto* caption = view.findChild<CTxStaticWnd*>("findBrowseLabel");
    const int captionEnd = 10 + QFontMetrics(caption->TextFont()).horizontalAdvance("Browse:");
    // Worked example: if "Browse:" measures 55 pixels, the caption ends at 65, which is past 60,
    // so the buttons start at 68. At 45 pixels it ends at 55 and they start at 60.
    const int left = captionEnd > 60 ? captionEnd + 3 : 60;
    // right() + 1 is the first pixel past the label, and it must reach the measured end of the
    // text.
    EXPECT_GE(geometry("findBrowseLabel").right() + 1, captionEnd) << "the colon shows";
    // A QRect built from two points includes both corners, so each button is 30 pixels tall and
    // ends at x 184 inside the 193-wide host.
    EXPECT_EQ(geometry("findBrowse"), QRect(QPoint(left, 33), QPoint(184, 62)));
    EXPECT_EQ(geometry("findFind"), QRect(QPoint(left, 65), QPoint(184, 94)));
    EXPECT_EQ(view.findChild<CTxStaticWnd*>("findTitle")->Text(),
              "Search / Select file from disk:");
    EXPECT_EQ(view.findChild<GradientButton*>("findBrowse")->Text(), "Browse");
    EXPECT_EQ(view.findChild<GradientButton*>("findFind")->Text(), "Find");
}

}  // namespace
