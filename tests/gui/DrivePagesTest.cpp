#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <chrono>
#include <string>
#include <thread>

#include "engine/drives/CFoundFileList.h"
#include "engine/drives/FoundFile.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/MainView.h"
#include "gui/app/RegisterPages.h"
#include "gui/controls/CTxStaticWnd.h"
#include "gui/controls/GradientButton.h"
#include "gui/desktop/CFileDialogs.h"
#include "gui/desktop/CMessageBox.h"
#include "gui/drives/CDlgCollectDrives.h"
#include "gui/drives/DrivePage.h"
#include "gui/drives/DriveRoad.h"
#include "gui/drives/FoundFilesPage.h"
#include "gui/recovery/SavingLogDialog.h"
#include "gui/shell/PageHost.h"
#include "tests/gui/ShellStandIn.h"
#include "tests/support/TestSupport.h"

using testing_support::CTempDir;

namespace {

// Runs the event loop until done() holds; false after ten seconds.
bool WaitUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 10000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A machine of two disks in a stand-in /sys: a 20 GiB disk with one mounted partition and a
// card reader without a card.
class CDriveInventoryFixture {
public:
    CDriveInventoryFixture() {
        m_dir.Write("sys/block/sda/size", "41943040\n");
        m_dir.Write("sys/block/sda/device/type", "0\n");
        m_dir.Write("sys/block/sda/device/model", "Samsung SSD 870\n");
        m_dir.Write("sys/block/sda/sda1/partition", "1\n");
        m_dir.Write("sys/block/sda/sda1/size", "2097152\n");
        m_dir.Write("sys/block/sda/sda1/dev", "8:1\n");
        m_dir.Write("sys/block/sdb/size", "0\n");
        m_dir.Write("sys/block/sdb/device/type", "0\n");
        m_dir.Write("sys/block/sdb/device/model", "Card Reader\n");
        m_dir.Write("mountinfo", "30 1 8:1 / /data rw,relatime shared:1 - ext4 /dev/sda1 rw\n");
    }
    [[nodiscard]] DriveInventorySource Source() const {
        return {m_dir.Path() / "sys", m_dir.Path() / "mountinfo"};
    }

private:
    CTempDir m_dir;
};

// Every row of the tree as "text|size|model", children indented by two blanks.
std::vector<std::string> TreeRows(QTreeWidget& tree) {
    std::vector<std::string> rows;
    for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it) {
        const std::string indent = (*it)->parent() != nullptr ? "  " : "";
        rows.push_back(indent + (*it)->text(0).toStdString() + "|" + (*it)->text(1).toStdString() +
                       "|" + (*it)->text(2).toStdString());
    }
    return rows;
}

QTreeWidgetItem* FindRow(QTreeWidget& tree, const QString& text) {
    for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it) {
        if ((*it)->text(0) == text) {
            return *it;
        }
    }
    return nullptr;
}

TEST(DrivePageTest, TheInventoryFillsTheTreeAndOnlyDriveRowsEnableNext) {
    CDriveInventoryFixture machine;
    testing_support::CShellStandIn shell;
    DrivePage page(shell, nullptr, machine.Source());
    ChosenDrive chosen;
    QObject::connect(&page, &DrivePage::driveChosen,
                     [&chosen](const ChosenDrive& drive) { chosen = drive; });
    page.show();
    page.Start();
    ASSERT_TRUE(WaitUntil([&] { return page.InventoryRuns() == 1; }));

    QTreeWidget& tree = *page.Tree();
    EXPECT_EQ(TreeRows(tree), (std::vector<std::string>{
                                  "Physical Drives||",
                                  "  Drive #1|20.00 GiB|Samsung SSD 870",
                                  "  Drive #2|0 bytes|Card Reader",
                                  "Logical Drives||",
                                  "  /dev/sda1 (/data)|1.00 GiB|",
                              }));
    EXPECT_TRUE(FindRow(tree, "Physical Drives")->font(0).bold());
    EXPECT_FALSE(FindRow(tree, "Logical Drives")->font(0).bold());
    EXPECT_EQ(tree.palette().color(QPalette::Text), QColor(3, 31, 105));
    EXPECT_EQ(tree.columnCount(), 3);
    EXPECT_EQ(tree.headerItem()->text(1), "Size");
    EXPECT_TRUE(tree.headerItem()->textAlignment(1) & Qt::AlignRight);
    EXPECT_TRUE(FindRow(tree, "Drive #1")->textAlignment(1) & Qt::AlignRight);
    EXPECT_EQ(page.findChild<CTxStaticWnd*>("driveNotice")->Text(), DrivePage::NoticeText());

    struct Case {
        const char* row;
        bool next;
        const char* name;
        uint64_t size;
    };
    // Group rows leave the last choice in place.
    const Case cases[] = {
        {"Physical Drives", false, "", 0},
        {"Drive #1", true, "/dev/sda", 21474836480},
        {"Logical Drives", false, "/dev/sda", 21474836480},
        {"/dev/sda1 (/data)", true, "/dev/sda1", 1073741824},
        {"Drive #2", true, "/dev/sdb", 0},
    };
    auto* next = page.findChild<GradientButton*>("driveNext");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.row);
        tree.setCurrentItem(FindRow(tree, row.row));
        EXPECT_EQ(next->isEnabled(), row.next);
        EXPECT_EQ(chosen.scan.driveName, row.name);
        EXPECT_EQ(chosen.scan.size, row.size);
        if (row.next) {
            EXPECT_EQ(chosen.label, row.row);
        }
    }

    // Refresh drives lists the machine again into the same tree.
    page.findChild<GradientButton*>("driveRefresh")->click();
    EXPECT_EQ(page.InventoryRuns(), 2);
    EXPECT_EQ(TreeRows(tree).size(), 5U);
    EXPECT_EQ(page.Entries().size(), 3U);
    EXPECT_FALSE(next->isEnabled());
}

// The inventory blocks on a mountinfo that is a FIFO until the test writes to it: meanwhile
// Escape and the close box leave the dialog open; once the worker is done it closes itself.
TEST(CollectDrivesDialogTest, CannotBeClosedWhileTheInventoryRuns) {
    CTempDir dir;
    std::filesystem::create_directories(dir.Path() / "sys" / "block");
    const std::string fifo = (dir.Path() / "mountinfo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    testing_support::CShellStandIn shell;
    DrivePage page(shell, nullptr);
    {
        CDlgCollectDrives dialog(&page, {dir.Path() / "sys", fifo});
        EXPECT_EQ(dialog.windowTitle(), "Wait...Analysing drives");
        dialog.show();
        ASSERT_TRUE(WaitUntil([&] { return dialog.IsBusy(); }));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.close();
        EXPECT_TRUE(dialog.isVisible());

        // A writer can open the FIFO once the worker waits in its open for reading.
        int writer = -1;
        ASSERT_TRUE(WaitUntil([&] {
            writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return writer >= 0;
        }));
        ::close(writer);
        ASSERT_TRUE(WaitUntil([&] { return !dialog.isVisible(); }));
        EXPECT_FALSE(dialog.IsBusy());
        // No disk: the two group rows only.
        ASSERT_EQ(dialog.Rows().size(), 2U);
        EXPECT_EQ(dialog.Rows()[0].text, "Physical Drives");
        EXPECT_EQ(dialog.Rows()[1].text, "Logical Drives");
    }
}

// A disk image with three DBX headers at sector starts: 2048 bytes at 0, 1 MiB at 4096 and 740
// bytes at 2 MiB; every other byte is a pattern without the signature.
class CFoundFilesFixture {
public:
    static constexpr uint64_t kImageSize = 3 * 1048576;
    static constexpr uint64_t kOffsets[3] = {0, 4096, 2097152};
    static constexpr uint32_t kLengths[3] = {2048, 1048576, 740};

    CFoundFilesFixture() {
        std::string image(kImageSize, '\0');
        for (size_t i = 0; i < image.size(); ++i) {
            image[i] = static_cast<char>((i * 7 + i / 509) & 0x7F);
        }
        for (size_t hit = 0; hit < 3; ++hit) {
            const size_t at = kOffsets[hit];
            const uint32_t field = kLengths[hit] - 640;
            const unsigned char signature[4] = {0xCF, 0xAD, 0x12, 0xFE};
            for (size_t b = 0; b < 4; ++b) {
                image[at + b] = static_cast<char>(signature[b]);
                image[at + 124 + b] = static_cast<char>((field >> (8 * b)) & 0xFF);
            }
        }
        m_image = image;
        m_path = m_dir.Write("disk.img", image);
    }

    [[nodiscard]] const std::string& Image() const { return m_image; }
    [[nodiscard]] ChosenDrive Drive() const { return {{m_path.string(), kImageSize}, "Drive #1"}; }

private:
    CTempDir m_dir;
    std::filesystem::path m_path;
    std::string m_image;
};

// The program's pages and Save command over a drive road of the test's: the drive inventory of
// a stand-in machine and the found-files page set to scan the image.
MainFrameParts ProgramOver(const CDriveInventoryFixture& machine, const CFoundFilesFixture& drive) {
    auto road = std::make_shared<DriveRoad>(DriveRoadSources{machine.Source()});
    road->Choose(drive.Drive());
    return ProgramParts(road);
}

class FoundFilesPageTest : public testing::Test {
protected:
    void SetUp() override { CMessageBox::ResetTestSeam(); }
    void TearDown() override { CMessageBox::ResetTestSeam(); }

    static void ClickTickBox(FoundFilesPage& page, int row) {
        QTest::mouseClick(page.FoundList()->viewport(), Qt::LeftButton, {},
                          page.StateImageRect(row).center());
    }
    static QString Text(const FoundFilesPage& page, const char* name) {
        return page.findChild<QLabel*>(name)->text();
    }

    testing_support::CShellStandIn m_shell;
};

TEST_F(FoundFilesPageTest, ThreeHitsAreListedAndTheTickedTotalDrivesSave) {
    CFoundFilesFixture drive;
    FoundFilesPage page(m_shell, nullptr, drive.Drive());
    page.show();
    page.Start();
    ASSERT_TRUE(WaitUntil([&] { return page.IsScanFinished(); }));

    QTableWidget* list = page.FoundList();
    ASSERT_EQ(list->rowCount(), 3);
    const char* names[] = {"File#1", "File#2", "File#3"};
    const char* sizes[] = {"2.00 KiB", "1.00 MiB", "740 bytes"};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(list->item(row, 0)->text(), names[row]);
        EXPECT_EQ(list->item(row, 1)->text(), sizes[row]);
        EXPECT_EQ(page.RecordAt(row)->offset, CFoundFilesFixture::kOffsets[row]);
    }
    EXPECT_EQ(Text(page, "foundCount"), "3");
    EXPECT_EQ(Text(page, "foundDrive"), "Drive #1");
    EXPECT_EQ(Text(page, "foundSize"), "0 MB");
    EXPECT_FALSE(page.findChild<GradientButton*>("foundStop")->isEnabled());
    EXPECT_TRUE(page.findChild<GradientButton*>("foundBack")->isEnabled());
    EXPECT_TRUE(page.findChild<QProgressBar*>("foundProgress")->isHidden());
    EXPECT_FALSE(page.findChild<QLabel*>("foundSize")->isHidden());

    // A click on the row beside its tick box changes nothing.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0, 1)).center());
    EXPECT_EQ(page.RecordAt(0)->selected, 0);
    EXPECT_EQ(Text(page, "foundSize"), "0 MB");

    ClickTickBox(page, 0);
    EXPECT_EQ(page.RecordAt(0)->selected, 1);
    EXPECT_TRUE(m_shell.save);
    ClickTickBox(page, 1);
    EXPECT_EQ(Text(page, "foundSize"), "1.00 MiB");
    EXPECT_EQ(page.TickedSize(), 2048U + 1048576U);
    ASSERT_EQ(page.TickedFiles().size(), 2U);
    EXPECT_EQ(page.TickedFiles()[1].number, 2);
    ClickTickBox(page, 0);
    ClickTickBox(page, 1);
    EXPECT_EQ(Text(page, "foundSize"), "0 bytes");
    EXPECT_FALSE(m_shell.save);
    EXPECT_TRUE(CMessageBox::Shown().empty());
}

// A drive without hits and a drive that cannot be opened both end in the finished look with an
// empty list, a count of 0 and the size text as the form has it.
TEST_F(FoundFilesPageTest, NoHitsOrNoDriveLeaveAnEmptyListWithoutAMessage) {
    CTempDir dir;
    const std::string blank = dir.Write("blank.img", std::string(65536, '\x5A')).string();
    for (const std::string& name : {blank, dir.Path().string() + "/missing.img"}) {
        SCOPED_TRACE(name);
        FoundFilesPage page(m_shell, nullptr, {{name, 65536}, "Drive #1"});
        page.show();
        page.Start();
        ASSERT_TRUE(WaitUntil([&] { return page.IsScanFinished(); }));
        EXPECT_EQ(page.FoundList()->rowCount(), 0);
        EXPECT_EQ(Text(page, "foundCount"), "0");
        EXPECT_EQ(Text(page, "foundSize"), "0 MB");
        EXPECT_TRUE(page.findChild<GradientButton*>("foundBack")->isEnabled());
    }
    EXPECT_TRUE(CMessageBox::Shown().empty());
}

TEST_F(FoundFilesPageTest, WhileScanningTicksAreRefusedAndStopAsksFirst) {
    // A scan with one hit that runs until it is asked to stop.
    FoundFilesPage page(m_shell, nullptr, {}, [](const ScanRequest&, ScanSink& sink, int*) {
        sink.OnFound({0, 4096, 0});
        sink.OnProgress(42);
        while (!sink.StopRequested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    });
    page.show();
    page.Start();
    ASSERT_TRUE(WaitUntil([&] { return Text(page, "foundPercent") == "42%" && page.IsBusy(); }));
    ASSERT_EQ(page.FoundList()->rowCount(), 1);
    EXPECT_FALSE(page.findChild<GradientButton*>("foundBack")->isEnabled());

    ClickTickBox(page, 0);
    ASSERT_EQ(CMessageBox::Shown().size(), 1U);
    EXPECT_EQ(CMessageBox::Shown()[0].text,
              "Scanning is in progress, stop scanning using STOP button to save recovered files.");
    EXPECT_EQ(CMessageBox::Shown()[0].caption, "Information");
    EXPECT_EQ(page.RecordAt(0)->selected, 0);
    EXPECT_EQ(page.TickedSize(), 0U);

    page.findChild<GradientButton*>("foundStop")->click();  // answered No
    QTest::qWait(50);
    EXPECT_TRUE(page.IsBusy()) << "the scan runs on";
    CMessageBox::PushAnswer(QMessageBox::Yes);
    page.findChild<GradientButton*>("foundStop")->click();
    EXPECT_EQ(CMessageBox::Shown().back().text, "Do you want to stop the scanning process?");
    EXPECT_EQ(CMessageBox::Shown().back().caption, "Confirmation");
    ASSERT_TRUE(WaitUntil([&] { return page.IsScanFinished(); }));
    ClickTickBox(page, 0);
    EXPECT_EQ(page.RecordAt(0)->selected, 1);
    EXPECT_EQ(Text(page, "foundSize"), "4.00 KiB");
}

// The page lists copies of the hits as they are reported, while the scan goes on appending to a
// list of its own (as the engine's scan does): every row read during the scan shows the hit
// reported for it, in order, and nothing is read past the rows shown.
TEST_F(FoundFilesPageTest, RowsReadDuringTheScanShowTheReportedHitsInOrder) {
    constexpr uint64_t kHits = 5000;
    FoundFilesPage page(m_shell, nullptr, {}, [](const ScanRequest&, ScanSink& sink, int*) {
        CFoundFileList found;
        found.Start();
        for (uint64_t n = 0; n < kHits && !sink.StopRequested(); ++n) {
            *found.Current() = {n * 512, n + 1, 0};
            sink.OnFound(*found.Commit());
        }
        return true;
    });
    page.show();
    page.Start();
    bool consistent = true;
    ASSERT_TRUE(WaitUntil([&] {
        const int rows = page.FoundList()->rowCount();
        for (int row = std::max(0, rows - 50); row < rows; ++row) {
            const FoundFile* hit = page.RecordAt(row);
            consistent = consistent && hit != nullptr &&
                         hit->offset == static_cast<uint64_t>(row) * 512 &&
                         hit->length == static_cast<uint64_t>(row) + 1;
        }
        consistent = consistent && page.RecordAt(rows) == nullptr;
        return page.IsScanFinished();
    }));
    EXPECT_TRUE(consistent);
    ASSERT_EQ(page.FoundList()->rowCount(), static_cast<int>(kHits));
    EXPECT_EQ(page.RecordAt(static_cast<int>(kHits) - 1)->offset, (kHits - 1) * 512);
}

// The road as the main window runs it: Back from the found-files page asks, and Yes shows a
// fresh drive page, which lists the drives again.
TEST_F(FoundFilesPageTest, BackAsksAndReturnsToAFreshDrivePage) {
    CDriveInventoryFixture machine;
    CFoundFilesFixture drive;
    {
        CMainFrame frame(ProgramOver(machine, drive));
        frame.View()->ShowFirstPage();
        PageHost* host = frame.View()->Host();
        host->ShowPage(PageId::FoundFiles);
        auto* found = host->PageAs<FoundFilesPage>();
        ASSERT_NE(found, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return found->IsScanFinished(); }));
        EXPECT_TRUE(frame.IsBackEnabled());

        frame.OnBack();  // answered No
        EXPECT_EQ(frame.CurrentPage(), PageId::FoundFiles);
        CMessageBox::PushAnswer(QMessageBox::Yes);
        frame.OnBack();
        EXPECT_EQ(CMessageBox::Shown().back().text, "Do you want to move to last page?");
        EXPECT_EQ(frame.CurrentPage(), PageId::Drives);
        auto* drives = host->PageAs<DrivePage>();
        ASSERT_NE(drives, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return drives->InventoryRuns() == 1; }));
        EXPECT_FALSE(frame.IsNextEnabled());
        EXPECT_TRUE(frame.IsBackEnabled());
    }
}

// Save on the found-files page copies the ticked hits, and only those, byte for byte out of the
// drive into File#n.dbx under a new folder of the chosen destination; the mailbox save is not run.
TEST_F(FoundFilesPageTest, SaveWritesTheTickedHitsExactBytes) {
    CDriveInventoryFixture machine;
    CFoundFilesFixture drive;
    CTempDir destination;
    bool mailboxSave = false;
    std::vector<std::pair<QString, QString>> logRows;
    std::string lastOutput;
    {
        CMainFrame frame(ProgramOver(machine, drive));
        frame.SetCheckedMailboxesSource([&mailboxSave] {
            mailboxSave = true;
            return std::vector<MailboxRef>{};
        });
        frame.View()->ShowFirstPage();
        frame.View()->Host()->ShowPage(PageId::FoundFiles);
        auto* page = frame.View()->Host()->PageAs<FoundFilesPage>();
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(WaitUntil([&] { return page->IsScanFinished(); }));
        ClickTickBox(*page, 0);
        ClickTickBox(*page, 1);
        ASSERT_TRUE(frame.IsSaveEnabled());

        // Answers the option dialog and closes the log once it is complete.
        CFileDialogs::PushFolderAnswer(QString::fromStdString(destination.Path().string()));
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, &driver, [&logRows] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            auto click = [dialog](const char* name) {
                QTest::mouseClick(dialog->findChild<GradientButton*>(name), Qt::LeftButton);
            };
            if (dialog->objectName() == "saveOptionDialog") {
                click("saveOptionBrowse");
                click("saveOptionOk");
            } else if (auto* log = qobject_cast<SavingLogDialog*>(dialog);
                       log != nullptr && log->IsComplete()) {
                auto* table = log->findChild<QTableWidget*>("savingLog");
                for (int row = 0; row < table->rowCount(); ++row) {
                    logRows.emplace_back(table->item(row, SavingLogDialog::kOutputColumn)->text(),
                                         table->item(row, SavingLogDialog::kResultColumn)->text());
                }
                click("savingClose");
            }
        });
        driver.start(5);
        frame.OnSave();
        lastOutput = frame.LastOutputFolder();
    }

    std::vector<std::filesystem::path> folders;
    for (const auto& entry : std::filesystem::directory_iterator(destination.Path())) {
        folders.push_back(entry.path());
    }
    ASSERT_EQ(folders.size(), 1U);
    const std::filesystem::path folder = folders[0];
    EXPECT_EQ(folder.filename().string().rfind("Brivane_Recovered_DBX_Files_", 0), 0U);
    EXPECT_EQ(testing_support::ReadFile(folder / "File#1.dbx"), drive.Image().substr(0, 2048));
    EXPECT_EQ(testing_support::ReadFile(folder / "File#2.dbx"),
              drive.Image().substr(4096, 1048576));
    EXPECT_FALSE(std::filesystem::exists(folder / "File#3.dbx"));
    EXPECT_EQ(logRows, (std::vector<std::pair<QString, QString>>{
                           {QString::fromStdString((folder / "File#1.dbx").string()), "Success"},
                           {QString::fromStdString((folder / "File#2.dbx").string()), "Success"},
                       }));
    EXPECT_EQ(lastOutput, folder.string());
    EXPECT_FALSE(mailboxSave);
}

}  // namespace
