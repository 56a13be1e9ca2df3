/*
 * End-to-end tests of the disk recovery page over images made on the spot. A FAT image gets the
 * fixture mail profile copied in and deleted, and a message written straight into its free space;
 * the page searches it, and the test walks the folder tree, opens mailboxes, previews, ticks and
 * saves, and compares the saved .eml bytes with the fixture's mailboxes. Other tests cover a
 * source that cannot be opened, a work folder on a file system mounted from the searched image,
 * and Stop on a large sparse image. Tests skip when the build reads no disks or a needed tool is
 * missing. The fixture points the drive inventory at an empty sys/block and an empty mountinfo,
 * and resets CMessageBox's queued answers before and after each test.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <map>
#include <set>

#include "engine/disk/DiskSource.h"
#include "engine/mailbox/RecoveredRoot.h"
#include "gui/desktop/CFileDialogs.h"
#include "gui/desktop/CMessageBox.h"
#include "gui/disk/DiskRecoveryPage.h"
#include "gui/recovery/CFolderTreeModel.h"
#include "gui/recovery/CMailBodyView.h"
#include "gui/recovery/FolderTreeView.h"
#include "gui/recovery/MessageListView.h"
#include "gui/recovery/PreviewController.h"
#include "gui/recovery/SaveJob.h"
#include "tests/gui/ShellStandIn.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CTempDir;

// A whole message with CRLF line ends. It is written into the image's free space outside any file
// and later expected byte for byte among the saved .eml files.
const char kPlanted[] =
    "From: Planted Sender <planted@example.org>\r\n"
    "To: someone@example.org\r\n"
    "Subject: Left in the free space\r\n"
    "Message-ID: <planted-in-free-space@example.org>\r\n"
    "\r\n"
    "Only the carver can find this one.\r\n";

// Full path of the named program found in the listed system folders, or an empty string, which
// callers treat as a reason to skip.
QString Tool(const char* name) {
    return QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
}

// True only if the program finishes within 60 s, exits normally and returns 0; a program that
// fails to start makes waitForFinished return false.
bool RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// The fixture profile's messages, each as its own bytes.
std::vector<std::string> MessagesOf(const fs::path& mailbox) {
    const std::string bytes = testing_support::ReadFile(mailbox);
    std::vector<std::string> messages;
    size_t at = 0;
    // Splits an mbox at each "\nFrom - " line, and the newline stays with the earlier message.
    // "From - a\nX\nFrom - b\n" yields "From - a\nX\n" and "From - b\n"; an empty file yields no
    // messages.
    while (at < bytes.size()) {
        size_t next = bytes.find("\nFrom - ", at);
        next = next == std::string::npos ? bytes.size() : next + 1;
        messages.push_back(bytes.substr(at, next - at));
        at = next;
    }
    return messages;
}

// A FAT image that held the fixture profile, deleted since, and a message written straight into
// free space near its end; and the page over it, on a drive list read from an empty /sys.
class DiskRecoveryPageTest : public testing::Test {
protected:
    void SetUp() override {
        if (!DiskSupportAvailable()) {
            GTEST_SKIP() << "this build reads no disks (The Sleuth Kit was not found)";
        }
        CMessageBox::ResetTestSeam();
        // An empty block folder and an empty mountinfo give a drive list with no disks and no
        // mounts.
        m_inputs.inventory.sysRoot = m_dir.Path() / "sys";
        m_inputs.inventory.mountInfo = m_dir.Path() / "mountinfo";
        fs::create_directories(m_dir.Path() / "sys/block");
        m_dir.Write("mountinfo", "");
        fs::create_directories(m_dir.Path() / "work");
        // The page makes its work folder under here; the tests check what is left in it.
        m_inputs.workParent = (m_dir.Path() / "work").string();
    }
    void TearDown() override { CMessageBox::ResetTestSeam(); }

    // False (the test skips) without mkfs.fat and mtools.
    [[nodiscard]] bool MakeFatImage() {
        // The steps run in order: make an 8 MiB file (8 << 20), format it FAT12, copy Profiles
        // into the root recursively, delete it so its data stays only in freed clusters, and then
        // plant the message.
        const QString mkfs = Tool("mkfs.fat");
        const QString mcopy = Tool("mcopy");
        const QString mdeltree = Tool("mdeltree");
        if (mkfs.isEmpty() || mcopy.isEmpty() || mdeltree.isEmpty()) {
            return false;
        }
        const fs::path profile = testing_support::FixturePath("disk/profile");
        const QString image = Image();
        {
            QFile file(image);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(8 << 20));
        }
        EXPECT_TRUE(RunTool(mkfs, {"-F", "12", image}));
        EXPECT_TRUE(RunTool(
            mcopy,
            {"-s", "-i", image, QString::fromStdString((profile / "Profiles").string()), "::/"}));
        EXPECT_TRUE(RunTool(mdeltree, {"-i", image, "::/Profiles"}));
        QFile file(image);
        // Seeks to 8 MiB − 65536 = 8323072, 64 KiB before the end of the image.
        EXPECT_TRUE(file.open(QIODevice::ReadWrite) && file.seek((8 << 20) - 65536));
        // sizeof counts the terminating NUL, so one is subtracted to write only the message bytes.
        EXPECT_EQ(file.write(kPlanted), static_cast<qint64>(sizeof kPlanted - 1));
        return true;
    }
    [[nodiscard]] QString Image() const {
        return QString::fromStdString((m_dir.Path() / "fat.img").string());
    }

    // Polls for up to 60 s until the search has ended; QTRY fails the test on timeout.
    void Search(DiskRecoveryPage& page, const QString& source) {
        page.ChooseSource(source);
        page.StartSearch();
        QTRY_VERIFY_WITH_TIMEOUT(!page.IsRunning(), 60000);
    }

    // The tree's items by their path of shown names ("fat.img/Carved/Not in a known file").
    static std::map<QString, QModelIndex> Items(FolderTreeView* tree) {
        // A depth-first walk with an explicit stack. Each key joins the shown names from the top
        // with "/", and a duplicate path keeps the last index met.
        std::map<QString, QModelIndex> items;
        std::vector<std::pair<QModelIndex, QString>> todo = {{QModelIndex(), QString()}};
        while (!todo.empty()) {
            const auto [parent, path] = todo.back();
            todo.pop_back();
            for (int row = 0; row < tree->model()->rowCount(parent); ++row) {
                const QModelIndex child = tree->model()->index(row, 0, parent);
                const QString name = child.data().toString();
                const QString childPath = path.isEmpty() ? name : path + "/" + name;
                items[childPath] = child;
                todo.emplace_back(child, childPath);
            }
        }
        return items;
    }

    CTempDir m_dir;
    DiskPageInputs m_inputs;
    testing_support::CShellStandIn m_shell;
};

// The whole road: the image is read, the tree shows the deleted mailboxes marked and the
// carved message under Carved; each lists its messages, previews them and saves them as .eml
// files byte for byte; the image is never written.
TEST_F(DiskRecoveryPageTest, FindsListsPreviewsAndSavesDeletedAndCarvedMail) {
    if (!MakeFatImage()) {
        GTEST_SKIP() << "mkfs.fat and mtools are needed to make the FAT image";
    }
    // Snapshot of the image bytes, compared after the search and after the save to show that
    // nothing was written to it.
    const std::string before = testing_support::ReadFile(Image().toStdString());
    DiskRecoveryPage page(m_shell, nullptr, m_inputs);
    page.resize(1000, 600);
    page.Start();
    Search(page, Image());
    ASSERT_NE(page.Results(), nullptr) << page.Note().toStdString();
    EXPECT_EQ(testing_support::ReadFile(Image().toStdString()), before);

    FolderTreeView* tree = page.Results()->Tree();
    // Checks the tree model's consistency for the rest of the test and stops it on the first
    // violation.
    QAbstractItemModelTester tester(tree->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    const std::map<QString, QModelIndex> items = Items(tree);
    const QString mail = "Root/fat.img/Volume/Profiles/k3x9.default/Mail/Local Folders/";
    const QString inbox = mail + "Inbox (deleted, likely whole)";
    const QString sent = mail + "Sent (deleted, likely whole)";
    const QString carved = "Root/fat.img/Carved/Not in a known file";
    QStringList shown;
    for (const auto& [path, index] : items) {
        shown << path;
    }
    for (const QString& expected : {inbox, sent, carved}) {
        // On failure, the message prints every path that was found.
        ASSERT_TRUE(items.contains(expected)) << expected.toStdString() << " not in\n"
                                              << shown.join('\n').toStdString();
    }

    const fs::path profileMail =
        testing_support::FixturePath("disk/profile/Profiles/k3x9.default/Mail/Local Folders");
    const std::vector<std::string> inboxMessages = MessagesOf(profileMail / "Inbox");
    // Maps a tree path to its model index, then to the tree item, then to its mailbox, and opens
    // that mailbox in the results.
    const auto open = [&](const QString& path) {
        const auto* model = static_cast<const CFolderTreeModel*>(tree->model());
        page.Results()->OpenMailbox(tree->Tree().MailboxAt(model->ItemOf(items.at(path))));
    };
    open(inbox);
    MessageListView* list = page.Results()->List();
    EXPECT_EQ(list->model()->rowCount(), static_cast<int>(inboxMessages.size()));
    EXPECT_TRUE(page.Results()->ListNote().isEmpty()) << page.Results()->ListNote().toStdString();

    open(carved);
    ASSERT_EQ(list->model()->rowCount(), 1);
    // Column 3 holds the subject.
    EXPECT_EQ(list->model()->index(0, 3).data().toString(), "Left in the free space");
    const QRect row = list->visualRect(list->model()->index(0, 1));
    // Clicking row 0 selects the message and starts its preview; the test waits until the preview
    // is no longer busy before reading the body.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QTRY_VERIFY_WITH_TIMEOUT(!list->Preview()->IsBusy(), 5000);
    EXPECT_TRUE(
        page.Results()->Body()->toPlainText().contains("Only the carver can find this one."));

    // Tick the whole source: every mailbox found, and Carved.
    const QModelIndex top = items.at("Root/fat.img");
    // Ticking the source's top item ticks everything beneath it: Inbox, Sent and Carved, hence
    // three.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->TickBoxRect(top).center());
    const std::vector<MailboxRef> ticked = m_shell.CheckedMailboxes();
    ASSERT_EQ(ticked.size(), 3u);
    CTempDir out;
    const NewRecoveredRoot root = CreateRecoveredRoot(out.Path().string());
    ASSERT_FALSE(root.path.empty()) << root.error;
    m_shell.ReleaseOpenedMailbox();
    {
        // The job lives only inside this block, so it is gone before the output is read.
        SaveJob job(SaveRequest{ticked, root.path});
        bool finished = false;
        QObject context;
        QObject::connect(&job, &WorkerJob::finished, &context, [&] { finished = true; });
        job.Start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 30000));
    }
    // A multiset, so repeated messages must be saved as many times as they occur.
    std::multiset<std::string> expected(inboxMessages.begin(), inboxMessages.end());
    for (const std::string& message : MessagesOf(profileMail / "Sent")) {
        expected.insert(message);
    }
    expected.insert(kPlanted);
    std::multiset<std::string> saved;
    // .eml files are collected from every depth under the recovered root.
    for (const auto& entry : fs::recursive_directory_iterator(root.path)) {
        if (entry.is_regular_file() && entry.path().extension() == ".eml") {
            saved.insert(testing_support::ReadFile(entry.path()));
        }
    }
    EXPECT_EQ(saved, expected);
    EXPECT_TRUE(fs::exists(fs::path(root.path) / "Carved/Not in a known file"));
    EXPECT_EQ(testing_support::ReadFile(Image().toStdString()), before) << "only read";

    // While the findings are shown, a save's destination is checked against the image: an
    // ordinary folder passes; once the image cannot be told apart (it is gone), none does.
    EXPECT_EQ(m_shell.SaveDestinationProblem(out.Path().string()), "");
    // Once the image is moved away it can no longer be located, and every destination is reported
    // as lying on it.
    fs::rename(Image().toStdString(), Image().toStdString() + ".moved");
    EXPECT_NE(m_shell.SaveDestinationProblem(out.Path().string()).find("lies on"),
              std::string::npos);

    // Back asks, then lets the findings and their work folder go.
    const QString work = page.FindingsFolder();
    // Queues Yes for the confirmation that Back shows.
    CMessageBox::PushAnswer(QMessageBox::Yes);
    EXPECT_TRUE(page.GoBack());
    EXPECT_EQ(page.Results(), nullptr);
    EXPECT_FALSE(fs::exists(work.toStdString()));
    EXPECT_FALSE(m_shell.destinationCheck) << "the check goes with the findings";
    EXPECT_FALSE(page.GoBack()) << "from the choose step Back is the shell's";
}

// What cannot be read is said on the choose step, with the source named.
TEST_F(DiskRecoveryPageTest, ASourceThatCannotBeOpenedIsNamedWithTheReason) {
    DiskRecoveryPage page(m_shell, nullptr, m_inputs);
    const QString missing = QString::fromStdString((m_dir.Path() / "no such.img").string());
    Search(page, missing);
    EXPECT_EQ(page.Results(), nullptr);
    EXPECT_TRUE(page.Note().startsWith(missing + " could not be searched: "))
        << page.Note().toStdString();
    EXPECT_EQ(page.Note().indexOf("work folder"), -1) << "the source's own reason comes first";
    // Longer than the prefix plus ".", so a non-empty reason follows the source's name.
    EXPECT_GT(page.Note().size(), (missing + " could not be searched: .").size());
    // The work parent still exists but holds nothing.
    EXPECT_TRUE(fs::is_empty(m_dir.Path() / "work")) << "the work folder went with the failure";
}

// A work folder on a file system mounted from the image being searched is refused before the
// image is read: copies there could land in the free space being recovered.
TEST_F(DiskRecoveryPageTest, AWorkFolderInsideTheSearchedImageIsRefusedFirst) {
    // ext4, which the kernel here mounts where it mounts anything.
    const QString image = QString::fromStdString((m_dir.Path() / "ext.img").string());
    {
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(8 << 20));
    }
    if (Tool("mkfs.ext4").isEmpty() || !RunTool(Tool("mkfs.ext4"), {"-q", "-F", image})) {
        GTEST_SKIP() << "mkfs.ext4 is needed to make the image";
    }
    const fs::path mounted = m_dir.Path() / "mnt";
    fs::create_directories(mounted);
    if (Tool("mount").isEmpty() ||
        !RunTool(Tool("mount"), {"-o", "loop", image, QString::fromStdString(mounted.string())})) {
        GTEST_SKIP() << "cannot loop-mount here (needs root and a loop device)";
    }
    m_inputs.workParent = mounted.string();
    {
        // The page is scoped so it is destroyed before the mount is listed and unmounted.
        DiskRecoveryPage page(m_shell, nullptr, m_inputs);
        Search(page, image);
        EXPECT_EQ(page.Results(), nullptr);
        EXPECT_NE(page.Note().indexOf("the private work folder for the list"), -1)
            << page.Note().toStdString();
        EXPECT_NE(page.Note().indexOf("lies on"), -1) << page.Note().toStdString();
        // Another folder is offered, and the search runs with it.
        ASSERT_TRUE(page.WorkFolderButton()->isVisibleTo(&page));
        const fs::path elsewhere = m_dir.Path() / "elsewhere";
        fs::create_directories(elsewhere);
        // Queues the folder that the next folder dialog returns; the button's click opens that
        // dialog and starts the search again with the new folder.
        CFileDialogs::PushFolderAnswer(QString::fromStdString(elsewhere.string()));
        page.WorkFolderButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!page.IsRunning(), 60000);
        ASSERT_NE(page.Results(), nullptr) << page.Note().toStdString();
        EXPECT_TRUE(page.FindingsFolder().startsWith(QString::fromStdString(elsewhere.string())));
        EXPECT_FALSE(page.WorkFolderButton()->isVisibleTo(&page));
    }
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(mounted)) {
        left.insert(entry.path().filename().string());
    }
    // lost+found comes from mkfs.ext4, so any other entry would have been made by the page.
    EXPECT_EQ(left, std::set<std::string>{"lost+found"}) << "nothing was made there";
    EXPECT_TRUE(RunTool(Tool("umount"), {QString::fromStdString(mounted.string())}));
}

// Stop ends the reading of a large image long before its end, and what was found is shown
// with a note that the search stopped.
TEST_F(DiskRecoveryPageTest, StopEndsTheSearchAndShowsWhatWasFound) {
    const fs::path image = m_dir.Path() / "large.img";
    m_dir.Write("large.img", kPlanted);
    // Extends the file to 256 << 30 bytes (256 GiB) as a sparse file, far more than the test waits
    // to read.
    ASSERT_TRUE(testing_support::ResizeSparse(image, uint64_t{256} << 30));
    DiskRecoveryPage page(m_shell, nullptr, m_inputs);
    page.ChooseSource(QString::fromStdString(image.string()));
    page.StartSearch();
    ASSERT_TRUE(page.IsRunning());
    // A rate in MB/s in the progress text shows that reading is under way before Stop is pressed.
    QTRY_VERIFY_WITH_TIMEOUT(page.ProgressText().contains("MB/s"), 30000);
    QTest::mouseClick(page.StopButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!page.IsRunning(), 30000);
    ASSERT_NE(page.Results(), nullptr) << page.Note().toStdString();
    EXPECT_TRUE(page.Results()->SourceNote().contains("The search was stopped"))
        << page.Results()->SourceNote().toStdString();
}

}  // namespace
