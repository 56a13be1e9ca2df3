#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "gui/app/CMainFrame.h"
#include "gui/app/MailvaneApp.h"
#include "gui/desktop/CFileDialogs.h"
#include "gui/recovery/CMailBodyView.h"
#include "gui/recovery/FolderTreeView.h"
#include "gui/recovery/MessageListView.h"
#include "gui/recovery/PreviewController.h"
#include "gui/recovery/RecoveryPage.h"
#include "gui/recovery/SavingLogDialog.h"
#include "tests/support/TestSupport.h"

// The desktop program's road on Windows, on the offscreen platform under wine: the program starts
// on its welcome page; the recovery page finds the logged-on user's Thunderbird profile through
// the known folders (C:\users\<name>\AppData\Roaming\Thunderbird inside the wine prefix); the
// Inbox is listed, a message previewed, and the mailbox saved as .eml files byte for byte, as the
// Linux build saves them.

namespace {

namespace fs = std::filesystem;
using testing_support::CTempDir;
using testing_support::ReadFile;

const std::vector<std::string> kMessages = {
    "From - Mon Jan 01 00:00:00 2024\r\n"
    "From: Ann <ann@example.org>\r\n"
    "To: Bob <bob@example.org>\r\n"
    "Subject: Greetings from Windows\r\n"
    "Date: Mon, 01 Jan 2024 10:00:00 +0000\r\n"
    "\r\n"
    "Hello from the users tree.\r\n",
    "From - Mon Jan 01 00:00:01 2024\r\n"
    "From: Carol <carol@example.org>\r\n"
    "Subject: Invoice\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"b1\"\r\n"
    "\r\n"
    "--b1\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "\r\n"
    "<p>Paid in <b>full</b>, \xc3\xa0 bient\xc3\xb4t.</p>\r\n"
    "--b1\r\n"
    "Content-Type: application/pdf; name=\"Invoice #42.pdf\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "JVBERi0=\r\n"
    "--b1--\r\n",
    "From - Mon Jan 01 00:00:02 2024\r\n"
    "Subject: Last\r\n"
    "\r\n"
    "\r\n",
};

void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs the event loop until done() holds or the time is up; says whether it held.
bool WaitUntil(const std::function<bool()>& done, int milliseconds = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A left click at a point of a widget, as the window system delivers it.
void Click(QWidget* widget, QPoint at) {
    const QPointF global = widget->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void ClickNamed(QWidget& parent, const char* name) {
    auto* button = parent.findChild<QWidget*>(name);
    ASSERT_NE(button, nullptr) << name;
    Click(button, button->rect().center());
}

QModelIndex FindRow(const QAbstractItemModel& model, const QString& text,
                    const QModelIndex& parent = {}) {
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (index.data().toString() == text) {
            return index;
        }
        if (const QModelIndex found = FindRow(model, text, index); found.isValid()) {
            return found;
        }
    }
    return {};
}

// Answers the modal dialogs a command opens, from a short timer: each step gets the modal dialog
// on top and returns true once it is done with it.
class CModalDriver {
public:
    using Step = std::function<bool(QDialog&)>;
    explicit CModalDriver(std::vector<Step> steps) : m_steps(std::move(steps)) {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog != nullptr && m_next < m_steps.size() && m_steps[m_next](*dialog)) {
                ++m_next;
            }
        });
        m_timer.start(10);
    }
    [[nodiscard]] bool Done() const { return m_next == m_steps.size(); }

private:
    std::vector<Step> m_steps;
    size_t m_next = 0;
    QTimer m_timer;
};

class WindowsRoad : public testing::Test {
protected:
    void SetUp() override {
        const QString appData = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
        ASSERT_FALSE(appData.isEmpty());
        m_thunderbird = fs::path(appData.toStdWString()) / "Thunderbird";
        // Planted only where the user has no Thunderbird of their own, and taken away after.
        if (fs::exists(m_thunderbird)) {
            GTEST_SKIP() << "this user has a Thunderbird folder; the road plants its own only "
                            "where there is none (a wine prefix)";
        }
        m_planted = true;
        WriteBytes(m_thunderbird / "profiles.ini",
                   "[General]\r\nStartWithLastProfile=1\r\n\r\n"
                   "[Profile0]\r\nName=default\r\nIsRelative=1\r\n"
                   "Path=Profiles/road.default\r\nDefault=1\r\n");
        std::string mailbox;
        for (const std::string& message : kMessages) {
            mailbox += message;
        }
        WriteBytes(m_thunderbird / "Profiles/road.default/Mail/Local Folders/Inbox", mailbox);
        // The window starts at its designed size, not at one a earlier run left.
        QSettings(QSettings::IniFormat, QSettings::UserScope, "Mailvane", "mailvane").clear();
    }
    void TearDown() override {
        if (m_planted) {
            fs::remove_all(m_thunderbird);
        }
    }

    fs::path m_thunderbird;
    bool m_planted = false;
    CTempDir m_destination;
};

TEST_F(WindowsRoad, StartsOpensTheUsersProfileListsPreviewsAndSavesByteForByte) {
    ASSERT_TRUE(static_cast<MailvaneApp*>(qApp)->InitInstance());
    CMainFrame* frame = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<CMainFrame*>(widget)) {
            frame = found;
        }
    }
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->size(), QSize(1000, 700));
    EXPECT_EQ(frame->CurrentPage(), PageId::Welcome);

    // Next: the recovery page's Profiles tab chooses the logged-on user and the default profile.
    frame->findChild<QAction*>("actionNext")->trigger();
    RecoveryPage* page = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (page = frame->findChild<RecoveryPage*>()) != nullptr; }));
    // The page runs its first, empty display run from the event loop once shown; let it pass, so
    // that it cannot start inside the run the click below begins.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    FolderTreeView* tree = page->Tree();
    QModelIndex inbox;
    ASSERT_TRUE(WaitUntil([&] { return (inbox = FindRow(*tree->model(), "Inbox")).isValid(); }))
        << "no Inbox in the tree; the page says: " << page->SourceNote().toStdString();
    tree->expandAll();
    tree->scrollTo(inbox);

    // A click on the Inbox lists it.
    Click(tree->viewport(), tree->visualRect(inbox).center());
    MessageListView* list = page->List();
    ASSERT_TRUE(WaitUntil([&] { return list->model()->rowCount() == 3; }))
        << "rows: " << list->model()->rowCount() << "; " << page->ListNote().toStdString();
    bool subjectShown = false;
    for (int column = 0; column < list->model()->columnCount(); ++column) {
        subjectShown |=
            list->model()->index(0, column).data().toString() == "Greetings from Windows";
    }
    EXPECT_TRUE(subjectShown);

    // A click on a row previews it: the HTML body, its accented text decoded.
    Click(list->viewport(), list->visualRect(list->model()->index(1, 1)).center());
    EXPECT_TRUE(WaitUntil([&] {
        return !list->Preview()->IsBusy() && page->Body()->toPlainText().contains(QString::fromUtf8(
                                                 "Paid in full, \xc3\xa0 bient\xc3\xb4t."));
    })) << page->Body()->toPlainText().toStdString();

    // Tick the Inbox and save it: one .eml per message, the mailbox's own bytes.
    Click(tree->viewport(), tree->TickBoxRect(inbox).center());
    ASSERT_TRUE(tree->HasCheckedMailbox());
    QAction* save = frame->findChild<QAction*>("actionSave");
    ASSERT_TRUE(save->isEnabled());
    CFileDialogs::PushFolderAnswer(QString::fromStdWString(m_destination.Path().wstring()));
    CModalDriver driver({[](QDialog& option) {
                             ClickNamed(option, "saveOptionBrowse");
                             ClickNamed(option, "saveOptionOk");
                             return true;
                         },
                         [](QDialog& log) {
                             auto* saving = qobject_cast<SavingLogDialog*>(&log);
                             if (saving == nullptr || !saving->IsComplete()) {
                                 return false;
                             }
                             ClickNamed(log, "savingClose");
                             return true;
                         }});
    save->trigger();
    ASSERT_TRUE(WaitUntil([&] { return driver.Done(); }));

    std::vector<fs::path> saved;
    for (const auto& entry : fs::recursive_directory_iterator(m_destination.Path())) {
        if (entry.is_regular_file() && entry.path().extension() == ".eml") {
            saved.push_back(entry.path());
        }
    }
    std::sort(saved.begin(), saved.end());
    ASSERT_EQ(saved.size(), kMessages.size());
    for (size_t n = 0; n < saved.size(); ++n) {
        EXPECT_EQ(saved[n].filename().string(), std::to_string(n) + ".eml");
        EXPECT_EQ(saved[n].parent_path().filename().string(), "Inbox");
        EXPECT_EQ(ReadFile(saved[n]), kMessages[n]) << saved[n].string();
    }
}

}  // namespace
