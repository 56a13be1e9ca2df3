/*
 * Tests the view that lists the users of a home folder and the mail profiles found in each user's
 * profiles.ini, and the folder the view hands to the panes. Each test builds a folder tree in a
 * temporary directory and gives the view a recorder in place of the panes. The recorder keeps a
 * log of the pane messages and the page note; tests clear the log before an action so that each
 * expectation covers only that action's messages. Later tests check the layout, the real folder
 * tree inside a recovery page, and a background search of another folder that can be stopped.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontMetrics>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "gui/controls/CTxStaticWnd.h"
#include "gui/desktop/CFileDialogs.h"
#include "gui/desktop/GuiSettings.h"
#include "gui/find/CProfileView.h"
#include "gui/find/LabelRect.h"
#include "gui/recovery/FolderTreeView.h"
#include "gui/recovery/RecoveryPage.h"
#include "tests/gui/PanesRecorder.h"
#include "tests/gui/ShellStandIn.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::CTempDir;

using PaneMessage = testing_support::CPanesRecorder::Call;

// Reads the item texts in list order, so a whole box is compared in one expectation; an empty box
// gives an empty vector.
std::vector<std::string> Entries(const QComboBox* box) {
    std::vector<std::string> entries;
    for (int i = 0; i < box->count(); ++i) {
        entries.push_back(box->itemText(i).toStdString());
    }
    return entries;
}

// Chooses the next entry of a box the way the keyboard does, which reports a user's choice.
void ChooseNext(QComboBox* box) {
    QTest::keyClick(box, Qt::Key_Down);
}

// The home folder holds two users. The first user has profiles.ini with three profiles, and the
// second user has only an unrelated file.
class ProfileViewTest : public testing::Test {
protected:
    void SetUp() override {
        // m_thunderbird keeps its trailing slash, so a relative profile path is appended to it
        // directly to build the expected full path.
        m_users = (m_dir.Path() / "users").string();
        m_thunderbird = m_users + "/ann/AppData/Roaming/Thunderbird/";
        // The absolute profile lies outside the users folder, and its name holds '=' so that a
        // value is shown to keep everything after the first '='.
        m_elsewhere = (m_dir.Path() / "elsewhere/y511cq7o.team=blue").string();
        // Sections are written in the order Profile2, Profile0, Profile1 with CRLF line ends; the
        // list shows them last section first: beta, alpha, team=blue.
        m_dir.Write("users/ann/AppData/Roaming/Thunderbird/profiles.ini",
                    "[General]\r\nStartWithLastProfile=1\r\n\r\n"
                    "[Profile2]\r\nName=team=blue\r\nIsRelative=0\r\nPath=" +
                        m_elsewhere +
                        "\r\n\r\n"
                        "[Profile0]\r\nName=alpha\r\nIsRelative=1\r\nPath=Profiles/a1.alpha\r\n\r\n"
                        "[Profile1]\r\nName=beta\r\nIsRelative=1\r\nPath=Profiles/b2.beta\r\n"
                        "Default=1\r\n");
        // No profiles.ini for this user, which gives the empty state tested below.
        m_dir.Write("users/bob/Documents/notes.txt", "no mail here");
        // The profile folders must exist; a profile whose folder is missing clears the tree and
        // gives a note instead of loading.
        for (const std::string& folder : {m_thunderbird + "Profiles/a1.alpha",
                                          m_thunderbird + "Profiles/b2.beta", m_elsewhere}) {
            std::filesystem::create_directories(folder);
        }
    }

    // Expected messages when the user changes: clearPanes, then the chosen profile's folder. An
    // empty folder means no profile is loaded, so only clearPanes is expected.
    [[nodiscard]] std::vector<PaneMessage> ClearsThenLoad(const std::string& folder) const {
        std::vector<PaneMessage> expected = {{"clearPanes", {}}};
        if (!folder.empty()) {
            expected.push_back({"folder", {folder}});
        }
        return expected;
    }

    CTempDir m_dir;
    std::string m_users;
    std::string m_thunderbird;
    std::string m_elsewhere;
    testing_support::CPanesRecorder m_panes;
    // m_log and m_note refer into m_panes and are declared after it, so they bind to a recorder
    // that is already built. Clearing m_log clears the recorder's own log.
    std::vector<PaneMessage>& m_log = m_panes.log;
    QString& m_note = m_panes.note;
};

TEST_F(ProfileViewTest, ListsProfilesLastSectionFirstAndLoadsTheChosenOne) {
    // Building the view already fills both lists and loads a profile, so the log is checked before
    // any choice is made.
    CProfileView view(nullptr, m_panes, m_users);
    EXPECT_EQ(Entries(view.UserList()), (std::vector<std::string>{"ann", "bob"}));
    EXPECT_EQ(Entries(view.ProfileList()),
              (std::vector<std::string>{"beta", "alpha", "team=blue"}));
    // ProfilePaths runs parallel to the profile list, entry by entry, which lets a list index pick
    // the loaded path.
    EXPECT_EQ(view.ProfilePaths(),
              (std::vector<std::string>{m_thunderbird + "Profiles/b2.beta",
                                        m_thunderbird + "Profiles/a1.alpha", m_elsewhere}))
        << "a relative path joins the Thunderbird folder, an absolute one stands as written";
    EXPECT_EQ(m_log, ClearsThenLoad(m_thunderbird + "Profiles/b2.beta"))
        << "the first user's first profile is loaded as soon as the page exists";

    // Choosing another profile of the same user sends only the folder message, with no clearPanes
    // before it.
    m_log.clear();
    ChooseNext(view.ProfileList());
    EXPECT_EQ(m_log, (std::vector<PaneMessage>{{"folder", {m_thunderbird + "Profiles/a1.alpha"}}}));
    m_log.clear();
    ChooseNext(view.ProfileList());
    EXPECT_EQ(m_log, (std::vector<PaneMessage>{{"folder", {m_elsewhere}}}));
}

TEST_F(ProfileViewTest, AUserWithoutThunderbirdClearsThePanesAndListsNothing) {
    CProfileView view(nullptr, m_panes, m_users);
    m_log.clear();
    // One step down moves from the first user to the second, who has no profiles.ini.
    ChooseNext(view.UserList());
    EXPECT_EQ(view.UserList()->currentText(), "bob");
    EXPECT_EQ(m_log, ClearsThenLoad(""));
    EXPECT_EQ(view.ProfileList()->count(), 0);
    // Index -1 means no profile is current, so there is no entry in ProfilePaths to load.
    EXPECT_EQ(view.ProfileList()->currentIndex(), -1);
    EXPECT_TRUE(view.ProfilePaths().empty());

    // Back to ann: her profiles come back in the same order.
    m_log.clear();
    // Going back up reloads the first user's profiles; the first entry is loaded again after
    // clearPanes.
    QTest::keyClick(view.UserList(), Qt::Key_Up);
    EXPECT_EQ(m_log, ClearsThenLoad(m_thunderbird + "Profiles/b2.beta"));
}

TEST_F(ProfileViewTest, AProfileWithoutAPathClearsTheTreeInsteadOfShowingAnother) {
    // LF line ends and no IsRelative keys. With the last section listed first, the order is beta,
    // then nopath.
    m_dir.Write("users/ann/AppData/Roaming/Thunderbird/profiles.ini",
                "[Profile0]\nName=nopath\n\n[Profile1]\nName=beta\nPath=Profiles/b2.beta\n");
    CProfileView view(nullptr, m_panes, m_users);
    EXPECT_EQ(Entries(view.ProfileList()), (std::vector<std::string>{"beta", "nopath"}));
    m_log.clear();
    // Choosing nopath sends clearTree alone, so the tree of beta does not stay on screen for a
    // profile that has no folder.
    ChooseNext(view.ProfileList());
    EXPECT_EQ(m_log, (std::vector<PaneMessage>{{"clearTree", {}}}));
}

// The logged-on user and the profile Thunderbird starts with are chosen first; what cannot be
// shown is said in the page.
TEST_F(ProfileViewTest, ChoosesTheLoggedOnUserAndTheDefaultProfileAndExplainsEmptyStates) {
    // The Install section's Default points at alpha and wins over Profile1's Default=1. The
    // portable profile is absolute and its folder does not exist.
    m_dir.Write("users/ann/AppData/Roaming/Thunderbird/profiles.ini",
                "[Install308046B0AF4A39CB]\nDefault=Profiles/a1.alpha\n"
                "[Profile0]\nName=alpha\nPath=Profiles/a1.alpha\n"
                "[Profile1]\nName=beta\nPath=Profiles/b2.beta\nDefault=1\n"
                "[Profile2]\nName=portable\nIsRelative=0\nPath=/nowhere/portable\n");
    {
        // The fourth argument names the user chosen first.
        CProfileView view(nullptr, m_panes, m_users, "ann");
        EXPECT_EQ(view.ProfileList()->currentText(), "alpha") << "the install section's default";
        EXPECT_EQ(m_log.back(), (PaneMessage{"folder", {m_thunderbird + "Profiles/a1.alpha"}}));
        EXPECT_EQ(m_note, "");

        // Index 0 is the last section, portable. setCurrentIndex sends no user choice, so
        // OnProfileChanged is called directly.
        view.ProfileList()->setCurrentIndex(0);
        view.OnProfileChanged();
        EXPECT_EQ(view.ProfileList()->currentText(), "portable");
        EXPECT_EQ(m_note, "The folder of profile 'portable' (/nowhere/portable) does not exist.");
        EXPECT_EQ(m_log.back(), (PaneMessage{"clearTree", {}}));
    }
    // The view above is gone at the end of its block; clearing the log keeps its messages out of
    // the next checks.
    m_log.clear();
    // This user has no profiles.ini, so the note names the user and points to the Find tab.
    CProfileView bob(nullptr, m_panes, m_users, "bob");
    EXPECT_EQ(bob.UserList()->currentText(), "bob");
    EXPECT_EQ(m_note,
              "No Thunderbird profile was found for bob. Use the Find tab to pick "
              "mailbox files.");
    // A name that is not among the users falls back to the first entry.
    CProfileView stranger(nullptr, m_panes, m_users, "carol");
    EXPECT_EQ(stranger.UserList()->currentText(), "ann") << "not among the users: the first";
}

TEST_F(ProfileViewTest, TheFolderTreeShowsTheChosenProfilesMailboxes) {
    // Each profile gets one mailbox: the default, beta, has Inbox and alpha has Sent, so the tree
    // tells which profile is loaded.
    m_dir.Write("users/ann/AppData/Roaming/Thunderbird/Profiles/b2.beta/Mail/Local Folders/Inbox",
                "From - x\r\n");
    m_dir.Write("users/ann/AppData/Roaming/Thunderbird/Profiles/a1.alpha/Mail/Local Folders/Sent",
                "From - x\r\n");
    // The recovery page's own panes, whose tree the tab fills.
    testing_support::CShellStandIn shell;
    // The page builds its source view through this factory and hands over its own panes. Profile
    // choices therefore reach the real folder tree and not the recorder.
    RecoveryPage page(shell, nullptr,
                      {[this](QWidget* parent, SourcePanes& panes) {
                           return new CProfileView(parent, panes, m_users);
                       },
                       {}});
    FolderTreeView& tree = *page.Tree();
    auto& view = *qobject_cast<CProfileView*>(page.SourcePage());
    // Reads every item path again on each call, because each profile choice rebuilds the tree.
    const auto paths = [&tree] {
        std::vector<std::string> all;
        for (size_t i = 0; i < tree.Tree().ItemCount(); ++i) {
            all.push_back(tree.Tree().GetItemPath(static_cast<CFolderTree::ItemId>(i)));
        }
        return all;
    };
    EXPECT_THAT(paths(), testing::Contains("Mail/Local Folders/Inbox"));
    // Moving to alpha: Sent is present and Inbox is absent, which shows the tree was replaced and
    // not merged.
    ChooseNext(view.ProfileList());
    EXPECT_THAT(paths(), testing::Contains("Mail/Local Folders/Sent"));
    EXPECT_THAT(paths(), testing::Not(testing::Contains("Mail/Local Folders/Inbox")));
}

TEST_F(ProfileViewTest, ControlsSitInTheirRectangles) {
    QWidget host;
    // The host width of 193 is the same width passed to LabelRect below.
    host.resize(193, 95);
    CProfileView view(&host, m_panes, m_users);
    const auto geometry = [&view](const char* name) {
        return view.findChild<QWidget*>(name)->geometry();
    };
    // Labels keep the top left and width of their rectangle and grow to one line of text.
    EXPECT_EQ(LabelRect(LabelRow::Title, 193), QRect(10, 10, 193, 20));
    EXPECT_EQ(LabelRect(LabelRow::First, 193), QRect(10, 40, 50, 15));
    EXPECT_EQ(LabelRect(LabelRow::Second, 193), QRect(10, 72, 50, 15));
    EXPECT_EQ(geometry("profileTitle").topLeft(), QPoint(10, 10));
    // The places box is the first of three labelled boxes in one column; each caption reads
    // whole before its box.
    EXPECT_EQ(geometry("profileLookIn").right(), 184);
    EXPECT_EQ(geometry("profileLookIn").top(), 8);
    // Each caption is drawn from x 10, so its text width plus 10 must not pass the left edge of
    // the places box, and its label must be at least as wide as its text.
    for (const char* label : {"profileTitle", "profileUserLabel", "profileProfileLabel"}) {
        const auto* caption = view.findChild<CTxStaticWnd*>(label);
        EXPECT_LE(10 + QFontMetrics(caption->TextFont()).horizontalAdvance(caption->Text()),
                  geometry("profileLookIn").left())
            << label;
        EXPECT_GE(geometry(label).width(),
                  QFontMetrics(caption->TextFont()).horizontalAdvance(caption->Text()))
            << label;
    }
    EXPECT_EQ(geometry("profileUserLabel").topLeft(), QPoint(10, 40));
    EXPECT_GE(geometry("profileUserLabel").width(), 50);
    EXPECT_GE(geometry("profileUserLabel").height(), 15);
    EXPECT_EQ(geometry("profileProfileLabel").topLeft(), QPoint(10, 72));
    // The lists start at 60, or right of the widest caption where the face draws it wider.
    int captionEnd = 0;
    for (const char* label : {"profileTitle", "profileUserLabel", "profileProfileLabel"}) {
        const auto* caption = view.findChild<CTxStaticWnd*>(label);
        captionEnd = std::max(
            captionEnd, 10 + QFontMetrics(caption->TextFont()).horizontalAdvance(caption->Text()));
    }
    const int listLeft = geometry("profileUserList").left();
    EXPECT_EQ(listLeft, captionEnd > 60 ? captionEnd + 3 : 60);
    EXPECT_EQ(geometry("profileLookIn").left(), listLeft);
    EXPECT_EQ(geometry("profileUserList").top(), 40);
    EXPECT_EQ(geometry("profileUserList").right(), 184);
    EXPECT_EQ(geometry("profileProfileList").topLeft(), QPoint(listLeft, 72));
    EXPECT_EQ(view.findChild<CTxStaticWnd*>("profileTitle")->Text(), "From:");
    // A folder that has been searched is later placed between these two entries.
    EXPECT_EQ(Entries(view.PlaceList()), (std::vector<std::string>{"Home users", "Other folder…"}));
    EXPECT_EQ(view.UserList()->objectName(), "profileUserList");
    EXPECT_EQ(view.ProfileList()->objectName(), "profileProfileList");
}

// A mounted disk: one Windows user with a listed default profile and an orphan a reinstall left.
class ProfileLookInTest : public ProfileViewTest {
protected:
    void SetUp() override {
        ProfileViewTest::SetUp();
        m_root = (m_dir.Path() / "disk").string();
        const std::string tb = "disk/Users/cy/AppData/Roaming/Thunderbird/";
        m_dir.Write(tb + "profiles.ini",
                    "[Profile0]\nName=main\nIsRelative=1\nPath=Profiles/ab12.main\nDefault=1\n");
        m_dir.Write(tb + "Profiles/ab12.main/prefs.js", "");
        m_dir.Write(tb + "Profiles/ab12.main/Mail/Local Folders/Inbox", "");
        m_dir.Write(tb + "Profiles/old9.default/ImapMail/imap.example.org/INBOX.msf", "");
        m_listed = m_root + "/Users/cy/AppData/Roaming/Thunderbird/Profiles/ab12.main";
        m_orphan = m_root + "/Users/cy/AppData/Roaming/Thunderbird/Profiles/old9.default";
    }

    // Chooses a place in the "From" box, as the user does.
    static void ChoosePlace(CProfileView& view, int index) {
        // The view acts on activated, which setCurrentIndex alone does not emit, so the signal is
        // sent by hand.
        view.PlaceList()->setCurrentIndex(index);
        emit view.PlaceList()->activated(index);
    }
    static void ChooseOtherFolder(CProfileView& view) {
        // "Other folder…" stays the last entry even after searched folders are added, so count - 1
        // picks it.
        ChoosePlace(view, view.PlaceList()->count() - 1);
    }
    // Chooses "Other folder…" with folder as the chooser's answer and waits for the search to end.
    static void LookIn(CProfileView& view, const QString& folder) {
        // The queued answer stands in for the folder chooser; with no answer queued, the chooser
        // counts as cancelled.
        CFileDialogs::PushFolderAnswer(folder);
        ChooseOtherFolder(view);
        // The progress bar hides when the search ends. A failed wait ends only this helper, not
        // the calling test.
        ASSERT_TRUE(QTest::qWaitFor([&view] { return view.LookInProgress()->isHidden(); }));
    }

    std::string m_root;
    std::string m_listed;
    std::string m_orphan;
};

TEST_F(ProfileLookInTest, ListsListedAndOrphanProfilesOfTheChosenFolderAndLoadsThem) {
    CProfileView view(nullptr, m_panes, m_users, "ann");
    m_log.clear();
    CFileDialogs::AskedTitles().clear();
    LookIn(view, QString::fromStdString(m_root));

    // Exactly one folder chooser was asked for during the search.
    EXPECT_EQ(CFileDialogs::AskedTitles().size(), 1u);
    // The chosen folder is stored as a GUI setting under kLookInKey.
    EXPECT_EQ(ReadGuiSetting(CProfileView::kLookInKey).toString().toStdString(), m_root);
    EXPECT_EQ(Entries(view.UserList()), std::vector<std::string>{"cy"});
    // The unlisted profile is shown with a note and its full path, after the listed one.
    EXPECT_EQ(Entries(view.ProfileList()),
              (std::vector<std::string>{
                  "main", "old9.default (profile not listed in profiles.ini: " + m_orphan + ")"}));
    // The default profile is chosen and loaded, as for the home folder's users.
    EXPECT_EQ(view.ProfileList()->currentIndex(), 0);
    EXPECT_EQ(m_log, ClearsThenLoad(m_listed));
    EXPECT_TRUE(m_note.isEmpty()) << m_note.toStdString();
    EXPECT_TRUE(view.StopButton()->isHidden());
    EXPECT_TRUE(view.UserList()->isEnabled());
    // The searched folder is placed between the fixed entries and becomes the current place.
    EXPECT_EQ(Entries(view.PlaceList()),
              (std::vector<std::string>{"Home users", m_root, "Other folder…"}));
    EXPECT_EQ(view.PlaceList()->currentIndex(), 1);

    m_log.clear();
    // Moving to the orphan loads its folder with no clearPanes, as for any profile choice.
    ChooseNext(view.ProfileList());
    EXPECT_EQ(m_log, (std::vector<PaneMessage>{{"folder", {m_orphan}}}));

    // The way back to the home users, and to the folder again, asks and searches nothing.
    m_log.clear();
    // Back to the home users: the user chosen at construction is current again. The expected
    // folder is read from the view's own current index.
    ChoosePlace(view, 0);
    EXPECT_EQ(Entries(view.UserList()), (std::vector<std::string>{"ann", "bob"}));
    EXPECT_EQ(view.UserList()->currentText(), "ann");
    ASSERT_FALSE(view.ProfilePaths().empty());
    EXPECT_EQ(m_log,
              ClearsThenLoad(
                  view.ProfilePaths()[static_cast<size_t>(view.ProfileList()->currentIndex())]));
    m_log.clear();
    // Index 1 is the folder searched before; its results are reused, with no chooser and no new
    // search.
    ChoosePlace(view, 1);
    EXPECT_TRUE(view.LookInProgress()->isHidden()) << "no new search";
    EXPECT_EQ(Entries(view.UserList()), std::vector<std::string>{"cy"});
    EXPECT_EQ(m_log, ClearsThenLoad(m_listed));
    EXPECT_EQ(CFileDialogs::AskedTitles().size(), 1u);
}

TEST_F(ProfileLookInTest, CancellingKeepsTheListsAndAFolderWithoutProfilesSaysSo) {
    CProfileView view(nullptr, m_panes, m_users, "ann");
    m_log.clear();
    // With nothing queued the chooser is cancelled: there is no search, the place stays at the
    // home users, and no pane message is sent.
    ChooseOtherFolder(view);  // no queued answer: the chooser is cancelled
    EXPECT_TRUE(view.LookInProgress()->isHidden());
    EXPECT_EQ(view.PlaceList()->currentIndex(), 0) << "the home users are still shown";
    EXPECT_EQ(Entries(view.UserList()), (std::vector<std::string>{"ann", "bob"}));
    EXPECT_TRUE(m_log.empty());

    // This home folder holds only a text file, so the search finds no profile.
    const std::string empty = (m_dir.Path() / "users/bob").string();
    LookIn(view, QString::fromStdString(empty));
    // A search that finds nothing keeps the home users' lists and only sets the note.
    EXPECT_EQ(Entries(view.UserList()), (std::vector<std::string>{"ann", "bob"}));
    EXPECT_THAT(m_note.toStdString(), testing::HasSubstr("No Thunderbird profile was found"));
    EXPECT_TRUE(m_log.empty()) << "the tree shown stays";
}

TEST_F(ProfileLookInTest, TheButtonStopsARunningSearchAndTheViewCanGoWhileOneRuns) {
    {
        CProfileView view(nullptr, m_panes, m_users, "ann");
        CFileDialogs::PushFolderAnswer(QString::fromStdString(m_root));
        // Checked right after the choice, with no event loop run: the stop button replaces the
        // places box, and the user list stays disabled while the search runs.
        ChooseOtherFolder(view);
        EXPECT_FALSE(view.StopButton()->isHidden());
        EXPECT_TRUE(view.PlaceList()->isHidden());
        EXPECT_FALSE(view.LookInProgress()->isHidden());
        EXPECT_FALSE(view.UserList()->isEnabled());
        // The controls come back only once the progress bar hides, so the test waits for that
        // before checking them.
        view.StopButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([&view] { return view.LookInProgress()->isHidden(); }));
        EXPECT_TRUE(view.StopButton()->isHidden());
        EXPECT_FALSE(view.PlaceList()->isHidden());
        EXPECT_TRUE(view.UserList()->isEnabled());
    }
    // Destroyed mid-search: the worker is stopped and joined, and no report reaches a dead view.
    CProfileView view(nullptr, m_panes, m_users, "ann");
    CFileDialogs::PushFolderAnswer(QString::fromStdString(m_root));
    ChooseOtherFolder(view);
}

}  // namespace
