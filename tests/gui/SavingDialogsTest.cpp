/*
 * Tests the main window's save flow and its two dialogs end to end, using GoogleTest and QtTest. A
 * fixture writes a small generated profile, ticks mailboxes in an engine folder tree and runs the
 * Save command. CModalDriver answers the option dialog and then the saving log dialog from a timer
 * while their modal loops run, and Snapshot records what the log showed before it is closed. Other
 * tests give SaveJob hand-written worker lambdas to check the log's columns, colours, totals,
 * close refusal and Stop. A parameterised table checks the time-left estimate, and saved files are
 * compared byte for byte with the generated messages.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/mailbox/CFolderTree.h"
#include "engine/mailbox/SaveWalk.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/RegisterPages.h"
#include "gui/app/SaveCommand.h"
#include "gui/controls/CTxStaticWnd.h"
#include "gui/controls/GradientButton.h"
#include "gui/desktop/CFileDialogs.h"
#include "gui/desktop/CShellOpen.h"
#include "gui/recovery/CDlgEmailSaveOption.h"
#include "gui/recovery/SaveJob.h"
#include "gui/recovery/SavingLogDialog.h"
#include "gui/shell/PageHost.h"
#include "tests/gui/ShellStandIn.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CTempDir;
using testing_support::ReadFile;

// The folder browser's title; the tests compare CFileDialogs::AskedTitles against it, once for
// each time Browse was pressed.
constexpr const char* kBrowseTitle = "Select destination path to save recovered file.";

// Presses a named GradientButton with a real mouse click, so the button's enabled state applies.
void Click(QWidget& dialog, const char* name) {
    auto* button = dialog.findChild<GradientButton*>(name);
    // A failing ASSERT here returns only from Click, not from the calling test, so the test goes
    // on and later checks fail instead.
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Answers the modal dialogs a command opens, from a short timer: each step is handed the modal
// dialog on top and returns true once it is done with it.
class CModalDriver {
public:
    using Step = std::function<bool(QDialog&)>;

    // Every 5 ms the timer fires, including inside the nested event loop of a modal exec(). This
    // lets the steps act on dialogs while the command that opened them is still blocked.
    explicit CModalDriver(std::vector<Step> steps) : m_steps(std::move(steps)) {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { Tick(); });
        m_timer.start(5);
    }

    // Holds one entry per step reached: the name of the first dialog that step was handed, even if
    // the step needed several ticks.
    std::vector<QString> seen;  // object names of the dialogs met, in order

private:
    // Does nothing when no modal dialog is on top or when every step is done. Because of the
    // second case, lambdas that capture locals by reference are never called once all their steps
    // have returned true.
    void Tick() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || m_next >= m_steps.size()) {
            return;
        }
        // seen grows only when it is exactly as long as m_next, so a step that returns false and
        // is retried on later ticks records its dialog once.
        if (seen.size() == m_next) {
            seen.push_back(dialog->objectName());
        }
        // A step that returns false (for example, the log is not yet complete) is called again on
        // the next tick with whatever dialog is then on top.
        if (m_steps[m_next](*dialog)) {
            ++m_next;
        }
    }

    std::vector<Step> m_steps;
    // Index of the step waiting for a dialog; it equals the size of m_steps once the driver is
    // finished.
    size_t m_next = 0;
    QTimer m_timer;
};

// What the log dialog shows once saving is complete.
struct LogSnapshot {
    struct Row {
        QString path;
        QString status;
        QColor background;
        QColor pathColour;
        QColor statusColour;
    };
    std::vector<Row> rows;
    QString state;
    bool percentVisible = true;
    bool openFolderEnabled = false;
    bool importEnabled = false;
};

// Reads the log table and the state, percent and button widgets by object name. Only the table is
// checked for null: the labels and buttons are dereferenced, so the dialog must have them.
LogSnapshot Snapshot(QDialog& dialog) {
    LogSnapshot shot;
    auto* log = dialog.findChild<QTableWidget*>("savingLog");
    for (int row = 0; log != nullptr && row < log->rowCount(); ++row) {
        // The row's path and background come from the output column, and its status comes from the
        // result column.
        const QTableWidgetItem* output = log->item(row, SavingLogDialog::kOutputColumn);
        const QTableWidgetItem* result = log->item(row, SavingLogDialog::kResultColumn);
        shot.rows.push_back({output->text(), result->text(), output->background().color(),
                             output->foreground().color(), result->foreground().color()});
    }
    shot.state = dialog.findChild<QLabel*>("savingState")->text();
    shot.percentVisible = dialog.findChild<QWidget*>("savingPercent")->isVisible();
    shot.openFolderEnabled = dialog.findChild<QWidget*>("savingOpenFolder")->isEnabled();
    shot.importEnabled = dialog.findChild<QWidget*>("savingImport")->isEnabled();
    return shot;
}

// Builds one mbox message whose subject "mailbox.n" and body letter ('a' plus n) make each message
// different. For example, Message(2, 1, 20000) has subject "2.1" and a body of 20000 'b'
// characters.
std::string Message(int mailbox, int n, size_t bodyBytes) {
    return "From - Mon Jan 1 00:00:00 2024\r\nSubject: " + std::to_string(mailbox) + "." +
           std::to_string(n) + "\r\n\r\n" + std::string(bodyBytes, 'a' + static_cast<char>(n)) +
           "\r\n";
}

// A generated profile of three mailboxes (one nested) and the save flow of the main window,
// with the recovery page's part played by a handler over the engine's folder tree.
class SaveFlowTest : public testing::Test {
protected:
    // Every mailbox file is the concatenation of its messages, and the same messages are kept per
    // relative path in m_messages so that saved output can be compared with them.
    void SetUp() override {
        const std::vector<std::pair<std::string, size_t>> layout = {
            {"Mail/Local Folders/Inbox", 3},
            {"Mail/Local Folders/Sent", 2},
            {"Mail/Local Folders/Inbox.sbd/Work", 3},
        };
        for (size_t i = 0; i < layout.size(); ++i) {
            std::string mailbox;
            for (size_t n = 0; n < layout[i].second; ++n) {
                // The second message is longer than one 8192-byte piece of the copy.
                const std::string message =
                    Message(static_cast<int>(i), static_cast<int>(n), n == 1 ? 20000 : 40);
                m_messages[layout[i].first].push_back(message);
                mailbox += message;
            }
            m_profile.Write("profile/" + layout[i].first, mailbox);
        }
        // This index file beside Inbox is not in layout, so m_messages has no entry for it.
        m_profile.Write("profile/Mail/Local Folders/Inbox.msf", "index");
        fs::create_directories(Destination());
        // The tree is loaded only after all files are written, so it sees every mailbox in the
        // layout.
        m_tree.LoadFolder((m_profile.Path() / "profile").string());

        // The program's pages and Save command, as the program builds its window.
        MainFrameParts parts = ProgramParts();
        // URLs the frame opens go to the recorder, whose list m_opened reads.
        parts.desktop = &m_desktop;
        m_frame = std::make_unique<CMainFrame>(std::move(parts));
        m_frame->SetSaveEnabled(true);
        // The frame asks for the checked mailboxes through this callback, so it gets whatever the
        // last Tick stored.
        m_frame->SetCheckedMailboxesSource([this] { return m_checked; });
        // Clears titles left over from earlier tests, because CFileDialogs keeps them across
        // tests.
        CFileDialogs::AskedTitles().clear();
    }

    // The frame holds a pointer to m_desktop. m_desktop is declared after m_frame, so it would be
    // destroyed first, which is why the frame is reset here before the members go.
    void TearDown() override { m_frame.reset(); }

    fs::path Destination() const { return m_profile.Path() / "destination"; }
    std::string ExpectedRoot() const {
        // The root name ends in the clock time passed to RunSaveCommand, here ClockTime{9, 5, 7}.
        return (Destination() / "Brivane_Thunderbird_Recovered_Emails_9_5_7").string();
    }
    // Where a mailbox's messages go: its relative path without the first component.
    fs::path MailboxFolder(const std::string& relativePath) const {
        // For example, "Mail/Local Folders/Inbox.sbd/Work" becomes root/"Local
        // Folders/Inbox.sbd/Work". With no '/', find returns npos, and npos + 1 wraps to 0,
        // keeping the whole path.
        return fs::path(ExpectedRoot()) / relativePath.substr(relativePath.find('/') + 1);
    }

    // Ticks every Mailbox item whose text equals one of the names. A name that matches several
    // items ticks all of them, and items of other kinds are skipped even when the text matches.
    void Tick(const std::vector<std::string>& names) {
        for (CFolderTree::ItemId item = 0; static_cast<size_t>(item) < m_tree.ItemCount(); ++item) {
            for (const std::string& name : names) {
                if (m_tree.GetItem(item).kind == CFolderTree::Kind::Mailbox &&
                    m_tree.GetItem(item).text == name) {
                    m_tree.SetTicked(item, true);
                }
            }
        }
        // Collected on the GUI thread, walked on the saving thread.
        m_checked = m_tree.CheckedMailboxes();
    }

    // Runs Save with the destination answered by the folder browser and closes the log dialog
    // once it is complete, after pressing Open Recovered Folder.
    LogSnapshot SaveToDestination() {
        LogSnapshot shot;
        // The queued answer is what the next folder-browser call returns, standing in for a user
        // picking Destination().
        CFileDialogs::PushFolderAnswer(QString::fromStdString(Destination().string()));
        // The driver is stored in the fixture so that tests can read seen afterwards. The step
        // that captures shot by reference is never called after this function returns, because
        // Tick stops once both steps are done.
        m_driver = std::make_unique<CModalDriver>(std::vector<CModalDriver::Step>{
            [](QDialog& option) {
                Click(option, "saveOptionBrowse");
                Click(option, "saveOptionOk");
                return true;
            },
            [&shot](QDialog& log) {
                // Returning false keeps this step waiting until the job has ended, since the log
                // dialog refuses to close before then.
                if (!static_cast<SavingLogDialog&>(log).IsComplete()) {
                    return false;
                }
                // The snapshot is taken before the buttons are pressed, so it shows the finished
                // state and not what the buttons changed.
                shot = Snapshot(log);
                Click(log, "savingOpenFolder");
                Click(log, "savingImport");
                Click(log, "savingClose");
                return true;
            }});
        // This returns once the modal dialogs it opened have been answered and closed by the
        // driver.
        RunSaveCommand(*m_frame, [] { return ClockTime{9, 5, 7}; });
        return shot;
    }

    // Checks that message n went to "n.eml" with exactly the generated bytes, and that no extra
    // file numbered one past the last was written.
    void ExpectMailboxSaved(const std::string& relativePath) {
        const fs::path folder = MailboxFolder(relativePath);
        const std::vector<std::string>& messages = m_messages.at(relativePath);
        for (size_t n = 0; n < messages.size(); ++n) {
            EXPECT_EQ(ReadFile(folder / (std::to_string(n) + ".eml")), messages[n])
                << relativePath << " message " << n;
        }
        EXPECT_FALSE(fs::exists(folder / (std::to_string(messages.size()) + ".eml")));
    }

    CTempDir m_profile;
    CFolderTree m_tree;
    std::vector<MailboxRef> m_checked;
    std::map<std::string, std::vector<std::string>> m_messages;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CModalDriver> m_driver;
    testing_support::CDesktopRecorder m_desktop;
    const std::vector<QUrl>& m_opened = m_desktop.opened;
};

TEST_F(SaveFlowTest, SavesTheTickedMailboxesByteForByteUnderTheTimeNamedRoot) {
    Tick({"Sent", "Work"});
    // Sent and Work match one item each, so two mailboxes are checked.
    ASSERT_EQ(m_checked.size(), 2u);
    const LogSnapshot shot = SaveToDestination();

    EXPECT_EQ(m_driver->seen, (std::vector<QString>{"saveOptionDialog", "recoveredItemsDialog"}));
    EXPECT_EQ(CFileDialogs::AskedTitles(), QStringList{kBrowseTitle});
    EXPECT_EQ(m_frame->LastOutputFolder(), ExpectedRoot());

    ASSERT_EQ(shot.rows.size(), 2u);
    for (size_t i = 0; i < shot.rows.size(); ++i) {
        const LogSnapshot::Row& row = shot.rows[i];
        // Rows follow the order of m_checked, and each one shows the mailbox's own folder under
        // the root.
        EXPECT_EQ(row.path.toStdString(), MailboxFolder(m_checked[i].relativePath).string());
        EXPECT_EQ(row.status, "Success");
        EXPECT_NE(row.statusColour, QColor(255, 0, 0));
    }
    // Row backgrounds alternate white and (232, 232, 244), starting with white.
    EXPECT_EQ(shot.rows[0].background, QColor(Qt::white));
    EXPECT_EQ(shot.rows[1].background, QColor(232, 232, 244));
    EXPECT_EQ(shot.state, "Saving complete.");
    EXPECT_FALSE(shot.percentVisible);
    EXPECT_TRUE(shot.openFolderEnabled);
    EXPECT_TRUE(shot.importEnabled);

    for (const MailboxRef& mailbox : m_checked) {
        ExpectMailboxSaved(mailbox.relativePath);
    }
    // Inbox was not ticked, so nothing was written for it, even though Work is nested under it.
    EXPECT_FALSE(fs::exists(MailboxFolder("Mail/Local Folders/Inbox")));

    // Open Recovered Folder went through the main window to the folder of the save, Import
    // Recovered Emails to the help manual.
    ASSERT_EQ(m_opened.size(), 2u);
    // The first URL is the root of this save, taken from the frame's LastOutputFolder.
    EXPECT_EQ(m_opened[0], QUrl::fromLocalFile(QString::fromStdString(ExpectedRoot())));
    EXPECT_TRUE(m_opened[1].path().endsWith("/vnhp.html")) << m_opened[1].toString().toStdString();
    // The main window's own Open Recovered Folder action is enabled once a save has set an output
    // folder.
    EXPECT_TRUE(m_frame->findChild<QAction*>("actionOpenRecoveredFolder")->isEnabled());
}

// Choosing mbox in the option dialog saves each mailbox as one file in its mirrored place.
TEST_F(SaveFlowTest, TheMboxChoiceSavesOneFilePerMailbox) {
    Tick({"Sent", "Work"});
    CFileDialogs::PushFolderAnswer(QString::fromStdString(Destination().string()));
    CModalDriver driver({[](QDialog& option) {
                             Click(option, "saveOptionBrowse");
                             // Choosing mbox between Browse and OK is what switches the format for
                             // this save.
                             option.findChild<QRadioButton*>("saveOptionMbox")->click();
                             Click(option, "saveOptionOk");
                             return true;
                         },
                         [](QDialog& log) {
                             if (!static_cast<SavingLogDialog&>(log).IsComplete()) {
                                 return false;
                             }
                             Click(log, "savingClose");
                             return true;
                         }});
    RunSaveCommand(*m_frame, [] { return ClockTime{9, 5, 7}; });
    ASSERT_EQ(driver.seen.size(), 2u);
    for (const MailboxRef& mailbox : m_checked) {
        std::string whole;
        for (const std::string& message : m_messages.at(mailbox.relativePath)) {
            whole += message;
        }
        // In mbox format, MailboxFolder names a file holding all the mailbox's messages joined in
        // their original order.
        EXPECT_EQ(ReadFile(MailboxFolder(mailbox.relativePath)), whole) << mailbox.relativePath;
    }
}

TEST_F(SaveFlowTest, ProgressNamesEachMailboxAndReachesOneHundredForIt) {
    Tick({"Inbox", "Sent", "Work"});
    // The job is run without any dialog, so its signals are observed directly on the test thread.
    SaveJob job(SaveRequest{m_checked, ExpectedRoot()});
    std::vector<SaveProgress> seen;
    QObject context;
    // The context object ends both connections when the test returns, before job and seen are
    // destroyed, and makes the lambdas run on this thread.
    QObject::connect(&job, &SaveJob::progressChanged, &context, [&] {
        // TakeProgress can return nothing when a report has already been taken, so only the
        // reports actually received are kept.
        if (auto progress = job.TakeProgress()) {
            seen.push_back(*progress);
        }
    });
    bool finished = false;
    QObject::connect(&job, &WorkerJob::finished, &context, [&] { finished = true; });
    job.Start();
    // Waits up to ten seconds while still processing events, so queued progress signals are
    // delivered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 10000));
    ASSERT_FALSE(seen.empty());
    for (const SaveProgress& progress : seen) {
        ASSERT_LT(progress.index, 3u);
        EXPECT_EQ(progress.item, m_checked[progress.index].relativePath);
        EXPECT_EQ(progress.count, 3u);
    }
    // The last report is for the third mailbox at 100 percent; earlier reports may come from any
    // of the three.
    EXPECT_EQ(seen.back().index, 2u);
    EXPECT_EQ(seen.back().percent, 100);
    EXPECT_EQ(job.TakeRows().size(), 3u);
    // The job ran to its end without a stop request, and made one row per mailbox.
    EXPECT_FALSE(job.Stopped());
}

// Each row gives the bytes written, the bytes to write and the elapsed time, and the time left
// that MsecsLeft should return. Here -1 means no estimate.
struct TimeLeftRow {
    const char* name;
    uint64_t done;
    uint64_t total;
    int64_t elapsedMsecs;
    int64_t msecsLeft;
};

class SaveTimeLeftTest : public testing::TestWithParam<TimeLeftRow> {};

TEST_P(SaveTimeLeftTest, ComesFromTheBytesWrittenOfTheBytesToWrite) {
    const TimeLeftRow& row = GetParam();
    EXPECT_EQ(SaveJob::MsecsLeft(row.done, row.total, row.elapsedMsecs), row.msecsLeft);
}

// For example, 250 of 1000 bytes in 1000 ms is 0.25 bytes/ms, so the 750 bytes left take 3000 ms.
// Half of the big total written in 10 s leaves 10 s. The rows include a case where only a tiny
// byte share is done, a case where very little time has passed, and an empty total; all three
// expect -1.
INSTANTIATE_TEST_SUITE_P(
    Save, SaveTimeLeftTest,
    testing::Values(
        TimeLeftRow{"a_quarter_in_one_second_leaves_three", 250, 1000, 1000, 3000},
        // Two small mailboxes of three saved: by count two thirds, by bytes next to nothing.
        TimeLeftRow{"small_mailboxes_before_a_big_one_are_not_most_of_the_work", 2'000,
                    1'000'002'000, 1000, -1},
        TimeLeftRow{"the_big_one_half_written", 500'001'000, 1'000'002'000, 10'000, 10'000},
        TimeLeftRow{"too_early_to_tell", 9, 1000, 50, -1},
        TimeLeftRow{"all_written", 1000, 1000, 4000, 0},
        TimeLeftRow{"nothing_to_write", 0, 0, 10, -1},
        TimeLeftRow{"beyond_four_gibibytes", 2ull << 32, 8ull << 32, 60'000, 180'000}),
    testing_support::RowName());

TEST_F(SaveFlowTest, AMailboxLockedElsewhereGetsARedFailRowWhileTheOthersAreSaved) {
    Tick({"Inbox", "Sent", "Work"});
    ASSERT_EQ(m_checked.size(), 3u);
    // Another descriptor holds the middle mailbox, as the mail client would.
    const int holder = ::open(m_checked[1].path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    // The save runs while the lock is held, so reading the middle mailbox is expected to fail.
    const LogSnapshot shot = SaveToDestination();
    ::close(holder);

    ASSERT_EQ(shot.rows.size(), 3u);
    EXPECT_EQ(shot.rows[0].status, "Success");
    EXPECT_EQ(shot.rows[1].status, "Fail");
    EXPECT_EQ(shot.rows[2].status, "Success");
    // The failed row, where no folder was made, shows the save's root, in red in every cell.
    EXPECT_EQ(shot.rows[1].path.toStdString(), ExpectedRoot());
    EXPECT_EQ(shot.rows[1].pathColour, QColor(255, 0, 0));
    EXPECT_EQ(shot.rows[1].statusColour, QColor(255, 0, 0));
    // The failed row still gets the alternating background of the second row, so red shows only in
    // the text.
    EXPECT_EQ(shot.rows[1].background, QColor(232, 232, 244));

    ExpectMailboxSaved(m_checked[0].relativePath);
    ExpectMailboxSaved(m_checked[2].relativePath);
    // The other two mailboxes are saved in full, which shows that one failure does not end the
    // save.
    EXPECT_FALSE(fs::exists(MailboxFolder(m_checked[1].relativePath)));
}

TEST_F(SaveFlowTest, CancellingTheOptionDialogWritesNothingAndOpensNoLog) {
    Tick({"Sent"});
    CFileDialogs::PushFolderAnswer(QString::fromStdString(Destination().string()));
    CModalDriver driver({[](QDialog& option) {
        Click(option, "saveOptionBrowse");
        Click(option, "saveOptionCancel");
        return true;
    }});
    // Through the menu, as the program's window runs it.
    m_frame->findChild<QAction*>("actionSave")->trigger();

    EXPECT_EQ(driver.seen, std::vector<QString>{"saveOptionDialog"});
    // Cancelling after Browse writes no root folder and leaves the frame's last output folder
    // empty.
    EXPECT_TRUE(fs::is_empty(Destination()));
    EXPECT_TRUE(m_frame->LastOutputFolder().empty());

    // Save while it is disabled opens nothing at all.
    m_frame->SetSaveEnabled(false);
    // With Save disabled no dialog opens, so the driver, whose only step is already used, sees
    // nothing new.
    RunSaveCommand(*m_frame);
    EXPECT_EQ(driver.seen.size(), 1u);
}

TEST(SaveOptionDialog, OkFollowsTheChosenFolderAndACancelledBrowserClearsIt) {
    CTempDir folders;
    fs::create_directories(folders.Path() / "first");
    fs::create_directories(folders.Path() / "second");
    const QString first = QString::fromStdString((folders.Path() / "first").string());
    const QString second = QString::fromStdString((folders.Path() / "second").string());
    CFileDialogs::AskedTitles().clear();
    QString destination = "unchanged";
    testing_support::CShellStandIn shell;
    // The dialog writes the chosen path straight into destination through the pointer; "unchanged"
    // shows it was overwritten.
    CDlgEmailSaveOption dialog(&destination, shell, nullptr);
    dialog.show();
    auto* path = dialog.findChild<QLineEdit*>("saveOptionPath");
    auto* ok = dialog.findChild<GradientButton*>("saveOptionOk");
    auto* group = dialog.findChild<QGroupBox*>("saveOptionGroup");
    ASSERT_TRUE(path && ok && group);
    EXPECT_EQ(dialog.windowTitle(), "Saving Option");
    EXPECT_EQ(group->title(), "Select path to save recovered emails");
    EXPECT_EQ(group->font().pixelSize(), 22);
    EXPECT_EQ(group->font().family(), "Segoe UI");
    EXPECT_FALSE(ok->isEnabled());
    // Built without a mailbox list, the dialog hides the format choice, which is a message the
    // assertion prints on failure.
    EXPECT_FALSE(dialog.findChild<QWidget*>("saveOptionFormat")->isVisible())
        << "a save of found files offers no mbox";

    CFileDialogs::PushFolderAnswer(first);
    Click(dialog, "saveOptionBrowse");
    EXPECT_EQ(path->text(), first);
    EXPECT_EQ(destination, first);
    EXPECT_TRUE(ok->isEnabled());

    // No folder answer is queued, so the browser counts as cancelled, and both the path and
    // destination are cleared.
    Click(dialog, "saveOptionBrowse");  // cancelled this time
    EXPECT_TRUE(path->text().isEmpty());
    EXPECT_TRUE(destination.isEmpty());
    EXPECT_FALSE(ok->isEnabled());
    // With OK disabled, calling OnOk directly still leaves the dialog open, so the check does not
    // depend on the button state alone.
    dialog.OnOk();
    EXPECT_TRUE(dialog.isVisible());

    CFileDialogs::PushFolderAnswer(second);
    Click(dialog, "saveOptionBrowse");
    Click(dialog, "saveOptionOk");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(destination, second);
    // The browser was opened three times, each time with the same title.
    EXPECT_EQ(CFileDialogs::AskedTitles(), QStringList(3, kBrowseTitle));
}

// A typed path is checked as it changes, with the command line's words; the summary counts
// messages only once every mailbox was listed, and gives the free space of the folder typed.
TEST(SaveOptionDialog, TypedPathIsCheckedAndSummarised) {
    CTempDir dir;
    const fs::path inbox = dir.Write("p/Inbox", std::string(3000, 'a'));
    const fs::path sent = dir.Write("p/Sent", std::string(1000, 'b'));
    fs::create_directories(dir.Path() / "out");
    const std::vector<MailboxRef> mailboxes = {{inbox.string(), "Mail/L/Inbox"},
                                               {sent.string(), "Mail/L/Sent"}};
    QString destination;
    testing_support::CShellStandIn shell;
    CDlgEmailSaveOption dialog(&destination, shell, nullptr,
                               {mailboxes, {{inbox.string(), 1234}}, true});
    dialog.show();
    auto* ok = dialog.findChild<GradientButton*>("saveOptionOk");
    EXPECT_FALSE(ok->isEnabled());
    // The sizes are 3000 + 1000 = 4000 bytes, and 4000 / 1024 = 3.906, shown as 3.91 KiB.
    EXPECT_EQ(dialog.SummaryText(), "2 mailboxes · 3.91 KiB");

    const QString missing = QString::fromStdString((dir.Path() / "gone").string());
    // Each typed character updates destination and re-checks the path.
    QTest::keyClicks(dialog.PathEdit(), missing);
    EXPECT_EQ(destination, missing);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(dialog.ProblemText().toStdString(),
              "The " + CheckSaveDestination(missing.toStdString(), mailboxes).substr(4) + ".");
    QTest::keyClick(dialog.PathEdit(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible()) << "Return must not accept an unusable folder";

    // setText is enough to re-check, and an existing folder enables OK and adds the free space to
    // the summary.
    dialog.PathEdit()->setText(QString::fromStdString((dir.Path() / "out").string()));
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(dialog.ProblemText().isEmpty());
    EXPECT_TRUE(dialog.SummaryText().contains("\nFree at the destination: "))
        << dialog.SummaryText().toStdString();
    EXPECT_EQ(dialog.Format(), SaveFormat::EmlFiles);
    dialog.findChild<QRadioButton*>("saveOptionMbox")->click();
    EXPECT_EQ(dialog.Format(), SaveFormat::Mbox);
    // Return accepts once the path is usable, and the mbox choice stays in effect.
    QTest::keyClick(dialog.PathEdit(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    shell.SetListedCount(inbox.string(), 1234);
    shell.SetListedCount(sent.string(), 1);
    CDlgEmailSaveOption listed(&destination, shell, nullptr,
                               {mailboxes, shell.ListedCounts(), true});
    // With a count for each mailbox, the summary adds 1234 + 1 = 1,235 messages before the size.
    EXPECT_TRUE(listed.SummaryText().startsWith("2 mailboxes · 1,235 messages · 3.91 KiB"))
        << listed.SummaryText().toStdString();
}

// Tab walks the dialog top to bottom and round again, every control once.
TEST(SaveOptionDialog, TabVisitsEveryControlInOrder) {
    CTempDir dir;
    QString destination;
    testing_support::CShellStandIn shell;
    // The third member being true lets the format radios take part in the tab order.
    CDlgEmailSaveOption dialog(&destination, shell, nullptr, {{}, {}, true});
    dialog.show();
    dialog.activateWindow();
    // Waiting for the window to be active makes focus changes real, so focusWidget follows Tab.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // A usable path enables OK, so OK is a tab stop too.
    dialog.PathEdit()->setText(QString::fromStdString(dir.Path().string()));
    dialog.PathEdit()->setFocus();
    QStringList visited;
    // Six Tabs are one more than the five stops, so the last two entries show the order wrapping
    // round to the start.
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    // Only the checked Eml radio is visited, because a group of exclusive radio buttons takes a
    // single tab stop.
    EXPECT_EQ(visited, (QStringList{"saveOptionBrowse", "saveOptionEml", "saveOptionCancel",
                                    "saveOptionOk", "saveOptionPath", "saveOptionBrowse"}));
}

// The log dialog runs any work it is given (here rows of files found on a drive) and cannot be
// closed until that work has ended.
TEST(RecoveredItemsDialog, RefusesToCloseUntilSavingIsComplete) {
    std::atomic<bool> release = false;
    testing_support::CShellStandIn shell;
    // The worker adds one row, then spins on release. This holds the job mid-save until the test
    // sets it.
    auto job = std::make_unique<SaveJob>([&release](SaveJob& save) {
        // Index 0 of a count of 2 is shown 1-based in the bar, as "(1 of 2)".
        save.SetCurrentItem("File#1.dbx", 0, 2);
        save.Progress().OnProgress(40);
        save.AddRow({"/dest/File#1.dbx", "/dest/File#1.dbx", true, "", 0, false, "", false});
        while (!release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        save.AddRow(
            {"/dest/File#2.dbx", "/dest/File#2.dbx", false, "unreadable", 0, false, "", false});
    });
    SavingLogDialog dialog(shell, nullptr, "/dest/root", std::move(job));
    dialog.show();
    auto* log = dialog.findChild<QTableWidget*>("savingLog");
    auto* bar = dialog.findChild<QProgressBar*>("savingProgress");
    // Waits for the first row and the 40 percent to reach the GUI thread from the worker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log->rowCount() == 1 && bar->value() == 40; }, 10000));

    // Close is tried four ways: the button, OnClose, Escape and close(). None of them may hide the
    // dialog while the job runs.
    Click(dialog, "savingClose");
    dialog.OnClose();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());
    const auto* state = dialog.findChild<QLabel*>("savingState");
    EXPECT_EQ(state->text(), "Saving is in progress.");
    EXPECT_GE(state->height(), QFontMetrics(state->font()).height()) << "no descender cut off";
    EXPECT_EQ(dialog.findChild<CTxStaticWnd*>("savingPercent")->Text(), "40 %");
    EXPECT_TRUE(bar->text().startsWith("File#1.dbx (1 of 2)")) << bar->text().toStdString();
    EXPECT_FALSE(dialog.findChild<QWidget*>("savingOpenFolder")->isEnabled());
    // Each button must lie fully inside the dialog's rectangle.
    for (const char* name : {"savingOpenFolder", "savingImport", "savingClose"}) {
        EXPECT_TRUE(dialog.rect().contains(dialog.findChild<QWidget*>(name)->geometry()))
            << name << " is not cut at the dialog's edge";
    }

    // Releasing the worker lets it add the failed row and end.
    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.IsComplete(); }, 10000));
    ASSERT_EQ(log->rowCount(), 2);
    EXPECT_EQ(log->item(1, SavingLogDialog::kMailboxColumn)->text(), "/dest/File#2.dbx");
    EXPECT_EQ(log->item(1, SavingLogDialog::kResultColumn)->text(), "Fail");
    EXPECT_EQ(log->item(1, SavingLogDialog::kReasonColumn)->text(), "unreadable");
    // When rows are files rather than mailboxes, the totals and the column header say "files" and
    // "File".
    EXPECT_EQ(dialog.TotalsText(), "Saved 1 of 2 files");
    EXPECT_EQ(log->horizontalHeaderItem(SavingLogDialog::kMailboxColumn)->text(), "File");
    Click(dialog, "savingClose");
    // Once complete, Close hides the dialog and accepts it.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Stop ends the save between messages: every file written stays whole, the stopped mailbox
// says so, the mailboxes after it are not touched, and the totals say how far it got.
TEST_F(SaveFlowTest, StopDuringASaveKeepsWhatIsSavedAndSaysSo) {
    Tick({"Inbox", "Sent", "Work"});
    ASSERT_EQ(m_checked.size(), 3u);
    testing_support::CShellStandIn shell;
    // Stop is asked on the worker as the first mailbox's row goes out, so that it lands at a
    // known point; the Stop button raises the same flag.
    auto job = std::make_unique<SaveJob>(SaveRequest{m_checked, ExpectedRoot()});
    SaveJob* raw = job.get();
    // A DirectConnection runs the lambda on the worker thread as it emits rowsReady for the first
    // mailbox. The stop flag is set before the worker reaches the second mailbox, which makes the
    // stopping point deterministic.
    QObject::connect(
        raw, &SaveJob::rowsReady, raw, [raw] { raw->RequestStop(); }, Qt::DirectConnection);
    SavingLogDialog dialog(shell, nullptr, ExpectedRoot(), std::move(job));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.IsComplete(); }, 10000));

    EXPECT_EQ(dialog.findChild<QLabel*>("savingState")->text(), "Stopped by the user.");
    auto* log = dialog.findChild<QTableWidget*>("savingLog");
    // Only the first mailbox's row exists, because the job ended before starting the second.
    ASSERT_EQ(log->rowCount(), 1);
    EXPECT_EQ(log->item(0, SavingLogDialog::kResultColumn)->text(), "Success");
    ExpectMailboxSaved(m_checked[0].relativePath);
    EXPECT_FALSE(fs::exists(MailboxFolder(m_checked[1].relativePath)));
    EXPECT_FALSE(fs::exists(MailboxFolder(m_checked[2].relativePath)));
    const std::string messages = std::to_string(m_messages.at(m_checked[0].relativePath).size());
    // The totals count 1 of 3 mailboxes and then the first mailbox's message count, which is 3 for
    // Inbox.
    EXPECT_TRUE(dialog.TotalsText().startsWith("Saved 1 of 3 mailboxes, " +
                                               QString::fromStdString(messages)))
        << dialog.TotalsText().toStdString();
    // After the job ends, Close replaces Stop.
    EXPECT_TRUE(dialog.findChild<QWidget*>("savingClose")->isVisible());
    EXPECT_FALSE(dialog.findChild<QWidget*>("savingStop")->isVisible());
}

// The Stop button asks the job to end; the log then says it was stopped, and the bar stays
// where the save got to.
TEST(RecoveredItemsDialog, StopButtonEndsTheSaveAndSaysSo) {
    testing_support::CShellStandIn shell;
    auto job = std::make_unique<SaveJob>([](SaveJob& save) {
        save.SetCurrentItem("/dest/File#1.dbx", 0, 2);
        save.Progress().OnProgress(40);
        save.AddRow({"/dest/File#1.dbx", "/dest/File#1.dbx", true, "", 0, false, "", false});
        // The worker waits for the Stop button instead of a test flag, so only the button can end
        // it.
        while (!save.StopRequested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    SavingLogDialog dialog(shell, nullptr, "/dest/root", std::move(job));
    dialog.show();
    auto* log = dialog.findChild<QTableWidget*>("savingLog");
    auto* bar = dialog.findChild<QProgressBar*>("savingProgress");
    ASSERT_TRUE(QTest::qWaitFor([&] { return log->rowCount() == 1 && bar->value() == 40; }, 10000));
    Click(dialog, "savingStop");
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.IsComplete(); }, 10000));
    EXPECT_EQ(dialog.findChild<QLabel*>("savingState")->text(), "Stopped by the user.");
    // With one file row, the totals use the singular "file".
    EXPECT_EQ(dialog.TotalsText(), "Saved 1 of 1 file");
    // The bar keeps the last reported 40 and is not moved to 100 on a stop.
    EXPECT_EQ(bar->value(), 40);
}

}  // namespace

namespace {

// The totals count the deleted messages a save wrote, as the command line's do.
TEST(RecoveredItemsDialog, TotalsCountTheDeletedMessagesSaved) {
    testing_support::CTempDir dir;
    // Both the deleted and the kept message have a status header; only the value differs.
    const std::string deleted = "From - x\r\nX-Mozilla-Status: 0009\r\nSubject: d\r\n\r\nd\r\n";
    const std::string kept = "From - y\r\nX-Mozilla-Status: 0001\r\nSubject: k\r\n\r\nk\r\n";
    // The mailbox holds the deleted message twice around the kept one, giving three messages of
    // which two count as deleted.
    const std::string path = dir.Write("Inbox", deleted + kept + deleted).string();
    const std::string root = (dir.Path() / "out").string();
    testing_support::CShellStandIn shell;
    SavingLogDialog dialog(
        shell, nullptr, root,
        std::make_unique<SaveJob>(SaveRequest{{{path, path, MailboxKind::PickedFile}}, root}));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.IsComplete(); }, 10000));
    EXPECT_EQ(dialog.TotalsText(), "Saved 1 of 1 mailbox, 3 messages (2 deleted)");
}

// Each outcome lands in its columns: the result, the mailbox, where it went and why; every cell
// carries its whole text as tooltip, the totals stand below, and at 1000 x 700 no button is cut.
TEST(RecoveredItemsDialog, ColumnsShowResultMailboxOutputAndReason) {
    testing_support::CShellStandIn shell;
    auto job = std::make_unique<SaveJob>([](SaveJob& save) {
        // The fifth and last fields are summed by the totals: 1200 + 3 = 1,203 messages and 1000 +
        // 2 = 1,002 deleted. The second row gives no deleted count.
        save.AddRow(
            {"Mail/L/Inbox", "/out/root", true, "", 1200, true, "/out/root/L/Inbox", false, 1000});
        // A failed row with an empty output shows the root in the output column.
        save.AddRow({"Mail/L/Sent", "/out/root", false, "cannot open /p/Sent: in use", 0, false, "",
                     false});
        // This row has an output and its eighth field set, so its result reads "Stopped" and it is
        // not counted as saved.
        save.AddRow({"Mail/L/Trash", "/out/root", false,
                     "Stopped by the user; 3 of 9 messages saved", 3, true, "/out/root/L/Trash",
                     true, 2});
    });
    SavingLogDialog dialog(shell, nullptr, "/out/root", std::move(job));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.IsComplete(); }, 10000));
    auto* log = dialog.findChild<QTableWidget*>("savingLog");
    ASSERT_EQ(log->rowCount(), 3);
    ASSERT_EQ(log->columnCount(), SavingLogDialog::kColumns);
    const QStringList expected[] = {
        {"Success", "Mail/L/Inbox", "/out/root/L/Inbox", ""},
        {"Fail", "Mail/L/Sent", "/out/root", "cannot open /p/Sent: in use"},
        {"Stopped", "Mail/L/Trash", "/out/root/L/Trash",
         "Stopped by the user; 3 of 9 messages saved"},
    };
    // Each cell's tooltip must equal its full text, so truncated cells can still be read.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < SavingLogDialog::kColumns; ++column) {
            const QTableWidgetItem* item = log->item(row, column);
            EXPECT_EQ(item->text(), expected[row][column]) << row << "," << column;
            EXPECT_EQ(item->toolTip(), expected[row][column]) << row << "," << column;
        }
    }
    EXPECT_EQ(log->horizontalHeader()->sectionResizeMode(SavingLogDialog::kMailboxColumn),
              QHeaderView::Interactive);
    EXPECT_EQ(dialog.findChild<QLabel*>("savingTotals")->text(), dialog.TotalsText());
    EXPECT_EQ(dialog.TotalsText(), "Saved 1 of 3 files, 1,203 messages (1,002 deleted)");

    // Both sizes are checked. At each one, every visible button must lie inside the dialog and be
    // at least as wide as its size hint.
    for (const QSize size : {QSize(1000, 700), dialog.minimumSizeHint()}) {
        dialog.resize(size);
        QApplication::processEvents();
        for (auto* button : dialog.findChildren<GradientButton*>()) {
            if (!button->isVisible()) {
                continue;
            }
            const QString name = button->objectName();
            EXPECT_TRUE(dialog.rect().contains(button->geometry())) << name.toStdString();
            EXPECT_GE(button->width(), button->sizeHint().width())
                << name.toStdString() << " cuts its caption";
        }
    }
}

// Only failures are red; at 1200 pixels a whole output folder is shown, not shortened, and a
// column the user sized stays as sized.
TEST(RecoveredItemsDialog, OutputFoldersGetTheWidthAndOnlyFailuresAreRed) {
    const std::string output =
        "/home/ann/Recovered mail/Recovered_Emails_9_5_7/Mail/Local Folders/Inbox.sbd/Projects";
    testing_support::CShellStandIn shell;
    auto job = std::make_unique<SaveJob>([&output](SaveJob& save) {
        save.AddRow({"Mail/Local Folders/Inbox.sbd/Projects", "/home/ann/Recovered mail", true, "",
                     12, true, output, false});
        save.AddRow({"Mail/Local Folders/Sent", "/home/ann/Recovered mail", false,
                     "cannot open: in use", 0, false, "", false});
    });
    SavingLogDialog dialog(shell, nullptr, "/home/ann/Recovered mail", std::move(job));
    // The dialog is resized before show, so the first layout already has 1200 pixels to share
    // among the columns.
    dialog.resize(1200, 600);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.IsComplete(); }, 10000));
    QApplication::processEvents();
    auto* log = dialog.findChild<QTableWidget*>("savingLog");
    // The output column must be wider than the full output path drawn in the table's font, so the
    // path is not elided.
    const int needed = QFontMetrics(log->font()).horizontalAdvance(QString::fromStdString(output));
    EXPECT_GT(log->columnWidth(SavingLogDialog::kOutputColumn), needed);
    EXPECT_GE(log->columnWidth(SavingLogDialog::kReasonColumn),
              QFontMetrics(log->font()).horizontalAdvance("cannot open: in use"));
    const QColor notice =
        dialog.findChild<QLabel*>("savingNotice")->palette().color(QPalette::WindowText);
    EXPECT_NE(notice, QColor(Qt::red)) << "advice is no failure";
    // Every cell of the successful row avoids red, and every cell of the failed row is red.
    for (int column = 0; column < SavingLogDialog::kColumns; ++column) {
        EXPECT_NE(log->item(0, column)->foreground().color(), QColor(Qt::red)) << column;
        EXPECT_EQ(log->item(1, column)->foreground().color(), QColor(Qt::red)) << column;
    }

    // A width set by hand must survive a later resize of the dialog instead of being laid out
    // again.
    log->horizontalHeader()->resizeSection(SavingLogDialog::kOutputColumn, 200);
    dialog.resize(1300, 600);
    QApplication::processEvents();
    EXPECT_EQ(log->columnWidth(SavingLogDialog::kOutputColumn), 200);
}

}  // namespace
