// Renders the main window, the About box and each custom control in its states to PNG files on
// the offscreen platform: mailvane_screenshots [FOLDER] (default docs/screenshots).

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>
#include <QTreeWidget>

#include <cstdio>
#include <filesystem>
#include <map>

#include "engine/mailbox/CFolderTree.h"
#include "engine/mailbox/RecoveredRoot.h"
#include "engine/mailbox/SaveWalk.h"
#include "engine/platform/FileIo.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/MainView.h"
#include "gui/app/RegisterPages.h"
#include "gui/controls/CColumnTreeCtrl.h"
#include "gui/controls/CCustomTreeChildCtrl.h"
#include "gui/controls/CTxButton.h"
#include "gui/controls/CTxCtrlCheckBox.h"
#include "gui/controls/CTxSpinner.h"
#include "gui/controls/CTxStaticWnd.h"
#include "gui/controls/CXHyperLink.h"
#include "gui/controls/ControlFonts.h"
#include "gui/controls/GradientButton.h"
#include "gui/controls/Pictures.h"
#include "gui/desktop/CFileDialogs.h"
#include "gui/desktop/CMessageBox.h"
#include "gui/desktop/CShellOpen.h"
#include "gui/drives/CDlgCollectDrives.h"
#include "gui/drives/DrivePage.h"
#include "gui/drives/DriveRecoveryState.h"
#include "gui/drives/FoundFilesPage.h"
#include "gui/find/CFindDlg.h"
#include "gui/find/CFindView.h"
#include "gui/find/CProfileView.h"
#include "gui/recovery/CDlgEmailSaveOption.h"
#include "gui/recovery/FolderTreeView.h"
#include "gui/recovery/MessageListView.h"
#include "gui/recovery/PreviewController.h"
#include "gui/recovery/RecoveryPage.h"
#include "gui/recovery/SavingLogDialog.h"
#include "gui/recovery/SourcePanes.h"
#include "gui/shell/CAboutDlg.h"
#include "gui/shell/HelpWindow.h"
#include "gui/shell/PageHost.h"

namespace {

// The recovery page's panes for a source tab shown on its own.
class NoPanes final : public SourcePanes {
public:
    void ShowProfileFolder(const std::string&) override {}
    void ShowMailboxFiles(const std::vector<std::string>&) override {}
    void ClearTree() override {}
    void ClearPanes() override {}
    void SetSourceNote(const QString&) override {}
};

QString g_folder;
int g_failures = 0;

void Save(QWidget& widget, const QString& name) {
    const QString path = QDir(g_folder).filePath(name + ".png");
    if (!widget.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        ++g_failures;
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

void Hover(QWidget* widget) {
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(widget, &enter);
}

// A white sheet with a caption over each sample.
class CSheet : public QWidget {
public:
    CSheet(int width, int height, QColor background = Qt::white) {
        resize(width, height);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, background);
        setPalette(p);
    }
    void Caption(int x, int y, const QString& text, QColor colour = QColor(60, 60, 60)) {
        auto* label = new QLabel(text, this);
        label->setFont(MakeFont(13, 400));
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, colour);
        label->setPalette(p);
        label->move(x, y);
        label->adjustSize();
    }
};

void GradientButtons() {
    CSheet sheet(600, 90);
    const char* states[] = {"Normal", "Hover", "Pressed", "Disabled"};
    for (int i = 0; i < 4; ++i) {
        sheet.Caption(20 + 145 * i, 10, states[i]);
        auto* button = new GradientButton(&sheet, 1000 + i);
        button->Create("Next >>", QRect(20 + 145 * i, 34, 120, 40), &sheet, 1000 + i);
        if (i == 1) {
            Hover(button);
        } else if (i == 2) {
            button->setDown(true);
        } else if (i == 3) {
            button->Enable(false);
        }
    }
    Save(sheet, "control-gradient-button");
}

void PictureButtons() {
    CSheet sheet(420, 4 * 100 + 10);
    const QImage banner = LoadPicture(150);
    auto* background = new QLabel(&sheet);
    QImage strip(420, 410, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::white);
    {
        QPainter painter(&strip);
        for (int row = 0; row < 4; ++row) {
            painter.drawImage(QRect(0, 5 + 100 * row, 420, 100), banner, QRect(0, 0, 420, 100));
        }
    }
    background->setPixmap(QPixmap::fromImage(strip));
    background->setGeometry(0, 0, 420, 410);
    const char* states[] = {"Normal", "Hover", "Pressed", "Disabled"};
    const int pictures[] = {173, 174, 180, 141};
    for (int row = 0; row < 4; ++row) {
        sheet.Caption(320, 45 + 100 * row, states[row], Qt::white);
        for (int i = 0; i < 4; ++i) {
            auto* button = new CTxButton(&sheet);
            button->CreateImage(10 + 75 * i, 5 + 100 * row + 15, &sheet, pictures[i], 1 + i);
            if (row == 1) {
                Hover(button);
            } else if (row == 2) {
                button->setDown(true);
            } else if (row == 3) {
                button->Enable(false);
            }
        }
    }
    Save(sheet, "control-picture-buttons");
}

void CheckBoxes() {
    CSheet sheet(440, 80);
    auto* off = new CTxCtrlCheckBox(&sheet, 1);
    off->setGeometry(20, 10, 400, 28);
    off->SetText("Recover Deleted and Lost DBX File");
    off->SetTextFont(22, "Segoe UI", 700, QColor(3, 31, 105));
    auto* on = new CTxCtrlCheckBox(&sheet, 2);
    on->setGeometry(20, 44, 400, 28);
    on->SetText("Recover Deleted and Lost DBX File");
    on->SetTextFont(22, "Segoe UI", 700, QColor(3, 31, 105));
    on->SetCheck(true);
    Save(sheet, "control-check-box");
}

void StaticTexts() {
    CSheet sheet(360, 130);
    auto* title = new CTxStaticWnd(&sheet);
    title->setGeometry(10, 8, 340, 44);
    title->SetText("Brivane Mailvane");
    title->SetTextFont(35, "Segoe UI", 400, QColor(3, 31, 105));
    auto* wrapped = new CTxStaticWnd(&sheet);
    wrapped->setGeometry(10, 56, 340, 64);
    wrapped->SetText(
        "A long text breaks at word boundaries and is clipped at the bottom of the control, "
        "so this last line is never seen.");
    wrapped->SetTextFont(18, "Segoe UI", 400, Qt::black);
    Save(sheet, "control-static-text");
}

void HyperLinks() {
    CSheet sheet(420, 110);
    const char* states[] = {"Link", "Hover", "Visited"};
    for (int i = 0; i < 3; ++i) {
        sheet.Caption(10, 12 + 32 * i, states[i]);
        auto* link = new CXHyperLink(&sheet, 1060);
        link->move(80, 8 + 32 * i);
        link->SetColours(QColor(0, 0, 238), QColor(85, 26, 139), QColor(255, 0, 0), Qt::white);
        link->SetURL(CAboutDlg::kProductAddress);
        if (i == 1) {
            Hover(link);
        } else if (i == 2) {
            link->SetVisited(true);
        }
    }
    Save(sheet, "control-hyperlink");
}

// The drive page's columns; scrolled to the right end the vertical bar and the filler header
// above it come into view.
void FillColumnTree(CColumnTreeCtrl* tree, bool scrolled) {
    tree->setFont(MakeFont(16, 700));
    tree->InsertColumn(0, "Drive Name", CColumnTreeCtrl::FormatLeft, 190);
    tree->InsertColumn(1, "Size", CColumnTreeCtrl::FormatRight, 110);
    tree->InsertColumn(2, "Model", CColumnTreeCtrl::FormatLeft, 240);
    const QIcon disk(QPixmap::fromImage(LoadPicture(130)));
    const QIcon volume(QPixmap::fromImage(LoadPicture(131)));
    QTreeWidgetItem* first = tree->InsertItem("/dev/sda\t476.94 GB\tSamsung SSD 860 EVO 500GB\t");
    first->setIcon(0, disk);
    tree->InsertItem("/dev/sda1\t512.00 MB\t\t", first)->setIcon(0, volume);
    tree->InsertItem("/dev/sda2\t476.43 GB\t\t", first)->setIcon(0, volume);
    QTreeWidgetItem* second =
        tree->InsertItem("/dev/sdb\t1.82 TB\tWDC WD20EZRZ-00Z5HB0 external disk\t");
    second->setIcon(0, disk);
    tree->InsertItem("/dev/sdb1 (a long partition name)\t1.82 TB\t\t", second)->setIcon(0, volume);
    for (int i = 2; i <= 6; ++i) {
        tree->InsertItem(QStringLiteral("/dev/sdb%1\t%2.00 GB\t\t").arg(i).arg(i * 16), second)
            ->setIcon(0, volume);
    }
    tree->GetTreeCtrl()->expandAll();
    tree->GetTreeCtrl()->setCurrentItem(first->child(1));
    if (scrolled) {
        tree->ScrollTo(10000);
    }
}

void ColumnTree() {
    CSheet sheet(520, 450);
    for (int i = 0; i < 2; ++i) {
        auto* tree = new CColumnTreeCtrl(&sheet);
        tree->setGeometry(10, 10 + 220 * i, 500, 210);
        FillColumnTree(tree, i == 1);
    }
    Save(sheet, "control-column-tree");
}

void Spinner() {
    CSheet sheet(160, 60);
    for (int i = 0; i < 3; ++i) {
        auto* spinner = new CTxSpinner(&sheet);
        spinner->setGeometry(10 + 50 * i, 10, 40, 40);
        spinner->Start();
        spinner->SetStep(4 * i);
    }
    Save(sheet, "control-spinner");
}

// Every picture of the resource file, small ones four times larger, with its name above it.
void Artwork() {
    CSheet sheet(1060, 700);
    auto place = [&](int x, int y, const QString& name, int zoom, QSize size = QSize()) {
        const QImage own = LoadPicture(name);
        if (!size.isValid()) {
            size = own.size() * zoom;
        }
        auto* label = new QLabel(&sheet);
        label->setPixmap(QPixmap::fromImage(LoadPicture(name, size)));
        label->setGeometry(x, y + 18, size.width(), size.height());
        sheet.Caption(x, y,
                      QStringLiteral("%1 (%2 x %3)").arg(name).arg(own.width()).arg(own.height()));
    };
    place(10, 10, "150", 1);
    place(10, 140, "166", 1);
    place(730, 140, "184", 1);
    // The banner buttons have white captions: show them on the banner's blue.
    auto* strip = new QLabel(&sheet);
    strip->setPixmap(QPixmap::fromImage(LoadPicture(150).copy(0, 0, 370, 100)));
    strip->setGeometry(0, 288, 370, 80);
    const int buttons[] = {173, 174, 180, 141};
    for (int i = 0; i < 4; ++i) {
        place(10 + 90 * i, 270, QString::number(buttons[i]), 1);
    }
    const char* small[] = {"159", "160", "130", "131", "paperclip"};
    for (int i = 0; i < 5; ++i) {
        place(10 + 90 * i, 390, small[i], 4);
    }
    place(380, 270, "152", 4);
    place(10, 480, "138", 1, QSize(276, 193));
    place(320, 480, "app-icon", 1, QSize(96, 96));
    Save(sheet, "artwork");
}

void WriteText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        ++g_failures;
    }
}

// A machine of three disks in a stand-in /sys: a system disk with two mounted partitions, a card
// reader without a card and a USB stick.
void WriteDriveInventory(const QString& root) {
    const QString block = root + "/sys/block/";
    auto disk = [&](const char* name, const char* sectors, const char* model) {
        WriteText(block + name + "/size", sectors);
        WriteText(block + name + "/device/type", "0");
        WriteText(block + name + "/device/model", model);
    };
    auto partition = [&](const char* owner, const char* name, const char* number,
                         const char* sectors, const char* dev) {
        const QString folder = block + owner + "/" + name + "/";
        WriteText(folder + "partition", number);
        WriteText(folder + "size", sectors);
        WriteText(folder + "dev", dev);
    };
    disk("sda", "976773168", "Samsung SSD 860 EVO 500GB");
    partition("sda", "sda1", "1", "1048576", "8:1");
    partition("sda", "sda2", "2", "975722496", "8:2");
    disk("sdb", "0", "Multi-Card");
    disk("sdc", "31266816", "SanDisk Ultra");
    partition("sdc", "sdc1", "1", "31264768", "8:33");
    WriteText(root + "/mountinfo",
              "30 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
              "31 30 8:1 / /boot/efi rw,relatime shared:2 - vfat /dev/sda1 rw\n"
              "32 30 8:33 / /media/USB rw,relatime shared:3 - vfat /dev/sdc1 rw\n");
}

// The drive road in the main window: the drive page over a stand-in inventory, with a disk
// chosen, and the found-files page after a scan with three hits, one of them ticked.
void DrivePages() {
    QTemporaryDir machine;
    WriteDriveInventory(machine.path());
    CDlgCollectDrives::SetInventorySource(
        {machine.path().toStdString() + "/sys", machine.path().toStdString() + "/mountinfo"});
    RegisterPages();
    CMainFrame frame;
    frame.show();
    frame.View()->ShowFirstPage();
    PageHost* host = frame.View()->Host();
    host->ShowPage(PageId::Drives);
    {
        // Rendered without being shown, so that its worker does not start.
        CDlgCollectDrives analysing(host->PageAs<DrivePage>());
        Save(analysing, "collect-drives-dialog");
    }
    QApplication::processEvents();  // the inventory dialog runs and closes here
    if (auto* tree = host->Page()->findChild<QTreeWidget*>("columnTreeItems")) {
        tree->setCurrentItem(tree->topLevelItem(0)->child(2));
    }
    QApplication::processEvents();
    Save(frame, "drive-page");

    FoundFilesPage::SetScanRunner([](const std::string&, ScanSink& sink, int*) {
        CFoundFileList& found = DriveRecoveryState::FoundFileList();
        found.Release();
        found.ResetCount();
        found.Start();
        const FoundFile hits[] = {
            {1048576, 2106368, 0}, {73400320, 262784, 0}, {5368709120, 1250304, 0}};
        for (const FoundFile& hit : hits) {
            *found.Current() = hit;
            sink.OnFound(*found.Commit());
        }
        sink.OnProgress(99);
        return true;
    });
    host->ShowPage(PageId::FoundFiles);
    auto* page = host->PageAs<FoundFilesPage>();
    while (page != nullptr && !page->IsScanFinished()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    if (page != nullptr) {
        const QPointF at = page->StateImageRect(0).center();
        QMouseEvent click(QEvent::MouseButtonPress, at,
                          page->FoundList()->viewport()->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(page->FoundList()->viewport(), &click);
    }
    QApplication::processEvents();
    Save(frame, "found-files-page");
    host->DestroyPages();
    FoundFilesPage::SetScanRunner({});
    CDlgCollectDrives::SetInventorySource({});
}

// The saving dialogs around a real save of mailboxes from the shared corpus, arranged as a
// profile; one mailbox is held open elsewhere, so the log also shows a red "Fail" row.
void SavingDialogs(CMainFrame& frame) {
    namespace fs = std::filesystem;
    const fs::path corpus = fs::path(MAILVANE_CORPUS_DIR) / "mbox";
    if (!fs::exists(corpus)) {
        std::printf("corpus not found, saving dialogs skipped\n");
        return;
    }
    const fs::path work = fs::temp_directory_path() / "mailvane-screenshots";
    fs::remove_all(work);
    const fs::path folders = work / "profile" / "Mail" / "Local Folders";
    fs::create_directories(folders / "Inbox.sbd");
    fs::create_directories(work / "Recovered mail");
    fs::copy_file(corpus / "tb-movemailspool", folders / "Inbox");
    fs::copy_file(corpus / "tb-bugmail-1", folders / "Inbox.sbd" / "Bugzilla");
    fs::copy_file(corpus / "gmime-substring", folders / "Sent");
    fs::copy_file(corpus / "mimekit-content-length", folders / "Archive");
    fs::copy_file(corpus / "tb-mbox_modern", folders / "Trash");

    const QString destination = QString::fromStdString((work / "Recovered mail").string());
    CFolderTree tree;
    tree.LoadFolder((work / "profile").string());
    tree.SetTicked(tree.Root(), true);
    const std::vector<MailboxRef> mailboxes = tree.CheckedMailboxes();
    {
        // Two of the mailboxes were listed, so the summary gives their size, not a count.
        std::map<std::string, uint64_t> listed;
        for (size_t i = 0; i < 2 && i < mailboxes.size(); ++i) {
            listed[mailboxes[i].path] = 10;
        }
        QString chosen;
        CDlgEmailSaveOption option(&chosen, frame, &frame, {mailboxes, listed, true});
        CFileDialogs::PushFolderAnswer(destination);
        option.OnControlClick(CDlgEmailSaveOption::IDC_BROWSE);
        option.show();
        QApplication::processEvents();
        Save(option, "saving-option");
        // A folder that is not there: OK is greyed and the reason shown.
        option.PathEdit()->setText(destination + "/missing");
        QApplication::processEvents();
        Save(option, "saving-option-refused");
    }

    const std::string root = BuildRecoveredRootFolder(destination.toStdString(), [] {
        return ClockTime{9, 5, 7};
    });
    // Trash is held exclusively, as a running mail client would hold it.
    FileHandle held = OpenFile((folders / "Trash").string(), OpenKind::Exclusive);
    {
        SavingLogDialog log(frame, &frame, root,
                            std::make_unique<SaveJob>(SaveRequest{mailboxes, root}));
        log.resize(1000, 560);
        log.show();
        while (!log.IsComplete()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        QApplication::processEvents();
        Save(log, "saving-log");
    }
    fs::remove_all(work);
}

// The source tabs at their size in the recovery page's tab control (193 x 95).
void ProfileTab() {
    QTemporaryDir users;
    const auto write = [&users](const QString& relative, const QByteArray& bytes) {
        const QString path = users.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    write("ann/.thunderbird/profiles.ini",
          "[Profile0]\nName=default\nIsRelative=1\nPath=x1y2z3.default\n\n"
          "[Profile1]\nName=work\nIsRelative=1\nPath=k7m8n9.work\n");
    QDir().mkpath(users.filePath("bob"));
    CSheet sheet(193, 95);
    NoPanes panes;
    auto* page = new CProfileView(&sheet, panes, QFile::encodeName(users.path()).toStdString());
    page->setGeometry(0, 0, 193, 95);
    Save(sheet, "profile-tab");
}

void FindTab() {
    CSheet sheet(193, 95);
    NoPanes panes;
    auto* page = new CFindView(&sheet, panes);
    page->setGeometry(0, 0, 193, 95);
    Save(sheet, "find-tab");
}

void FindDialog() {
    std::vector<std::string> chosen;
    CFindDlg dialog(&chosen, nullptr, CFindDlg::Places{{"/", "/mnt/windows"}, {}});
    dialog.findChild<QLineEdit*>("findFileName")->setText("Inbox");
    static const FindHit hits[] = {
        {"Inbox", "2.41 MB", "/home/ann/.thunderbird/x1y2z3.default/Mail/Local Folders/Inbox"},
        {"Inbox.msf", "18.6 KB",
         "/home/ann/.thunderbird/x1y2z3.default/Mail/Local Folders/Inbox.msf"},
        {"Inbox", "611 KB",
         "/home/ann/.thunderbird/x1y2z3.default/ImapMail/imap.example.org/Inbox"},
        {"Inbox_old", "", "/home/ann/Backup/Inbox_old"},
    };
    // A run that finds these rows; its end sets the group's caption from them.
    CFindDlg::SetSearchRunner([](const SearchRequest&, SearchSink& sink) {
        for (const FindHit& hit : hits) {
            sink.OnHit(hit);
        }
    });
    dialog.StartOrStopSearch();
    while (!dialog.SearchIdle()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    CFindDlg::SetSearchRunner({});
    dialog.show();
    QApplication::processEvents();
    dialog.findChild<QLineEdit*>("findFileName")->deselect();
    dialog.OnResultClick(dialog.StateImageRect(0).center());
    dialog.OnResultClick(dialog.StateImageRect(2).center());
    QApplication::processEvents();
    Save(dialog, "find-dialog");
}

// A real run over "/" for a name nobody has, caught while it walks.
void FindDialogSearching() {
    std::vector<std::string> chosen;
    CFindDlg dialog(&chosen, nullptr, CFindDlg::Places{{"/"}, {}});
    dialog.findChild<QLineEdit*>("findFileName")->setText("Inbox-of-nobody");
    dialog.show();
    QApplication::processEvents();
    dialog.findChild<QLineEdit*>("findFileName")->deselect();
    dialog.StartOrStopSearch();
    for (int i = 0; i < 40 && !dialog.SearchIdle(); ++i) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    Save(dialog, "find-dialog-searching");
    dialog.StartOrStopSearch();
    while (!dialog.SearchIdle()) {
        QApplication::processEvents();
    }
}

// The recovery page in the main window with a real mailbox of the corpus listed, and then with
// a message that has attachments previewed.
// A stand-in users root with one user whose Thunderbird profile holds corpus mailboxes in the
// usual folder layout, so that the recovery page shows a real tree, list and preview.
std::string WriteProfileFixture(const QString& root) {
    namespace fs = std::filesystem;
    const fs::path corpus = fs::path(MAILVANE_CORPUS_DIR) / "mbox";
    const fs::path home = fs::path(root.toStdString()) / "ann";
    const fs::path profile = home / ".thunderbird" / "x1y2z3.default-release";
    const fs::path local = profile / "Mail" / "Local Folders";
    fs::create_directories(local / "Inbox.sbd");
    fs::create_directories(profile / "ImapMail" / "imap.example.org");
    const std::pair<const char*, fs::path> copies[] = {
        {"mimekit-content-length", local / "Inbox"},
        {"tb-bugmail-1", local / "Inbox.sbd" / "Projects"},
        {"tb-movemailspool", local / "Sent"},
        {"gmime-substring", local / "Trash"},
        {"mimekit-unmunged", profile / "ImapMail" / "imap.example.org" / "INBOX"},
    };
    for (const auto& [name, target] : copies) {
        fs::copy_file(corpus / name, target, fs::copy_options::overwrite_existing);
    }
    // Messages deleted in Thunderbird but not yet compacted away, and one kept, for the list's
    // deleted view and the filter.
    QFile inbox(QString::fromStdString((local / "Inbox").string()));
    if (inbox.open(QIODevice::Append)) {
        const char* const subjects[][2] = {{"0009", "Quarterly invoice"},
                                           {"0009", "Invoice reminder"},
                                           {"0001", "Invoice paid, thank you"}};
        int day = 4;
        for (const auto& [status, subject] : subjects) {
            inbox.write(QStringLiteral("\nFrom - Tue Mar %1 09:12:00 2024\nX-Mozilla-Status: %2\n"
                                       "From: Billing <billing@example.com>\n"
                                       "To: ann@example.org\nSubject: %3\n"
                                       "Date: Tue, %1 Mar 2024 09:12:00 +0100\n\n"
                                       "About the invoice of March.\n")
                            .arg(++day)
                            .arg(QLatin1String(status), QLatin1String(subject))
                            .toUtf8());
        }
    }
    QFile ini(QString::fromStdString((home / ".thunderbird" / "profiles.ini").string()));
    if (ini.open(QIODevice::WriteOnly)) {
        ini.write(
            "[Profile0]\nName=default-release\nIsRelative=1\n"
            "Path=x1y2z3.default-release\nDefault=1\n\n[General]\nStartWithLastProfile=1\n");
    }
    return home.string();
}

// The model index whose text is text, depth first, or an invalid index.
QModelIndex FindItem(const QAbstractItemModel* model, const QString& text,
                     const QModelIndex& parent = {}) {
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data().toString() == text) {
            return index;
        }
        if (const QModelIndex found = FindItem(model, text, index); found.isValid()) {
            return found;
        }
    }
    return {};
}

// The Find tab of the recovery page with three picked files, two of them named Inbox: those
// show the folder they come from.
void FindTabPicks(RecoveryPage& page) {
    QTemporaryDir old(QDir::tempPath() + "/old-XXXXXX");
    QTemporaryDir backup(QDir::tempPath() + "/backup-XXXXXX");
    const QStringList files = {old.filePath("Mail/pop.example.com/Inbox"),
                               backup.filePath("Mail/Local Folders/Inbox"),
                               backup.filePath("Mail/Local Folders/Sent")};
    for (const QString& path : files) {
        WriteText(path, "From - Mon Jan 01 00:00:00 2024\r\nSubject: hi\r\n\r\nhi\r\n");
    }
    // The tree pane widened as a user would, to read the folders whole.
    const int width = page.SideSplitter()->width();
    page.SideSplitter()->setSizes({360, width - 360});
    page.Tabs()->setCurrentIndex(1);
    QApplication::processEvents();
    CFileDialogs::PushFilesAnswer(files);
    if (auto* browse = page.SourcePage()->findChild<GradientButton*>("findBrowse")) {
        browse->click();
    }
    QApplication::processEvents();
    Save(*page.window(), "recovery-page-picks");
    page.Tabs()->setCurrentIndex(0);
}

// The recovery page in the main window: a profile of corpus mailboxes, its Inbox opened and
// listed, and then a message with attachments previewed.
void RecoveryPageShot() {
    if (!QFileInfo::exists(MAILVANE_CORPUS_DIR)) {
        std::printf("corpus not found, recovery page skipped\n");
        return;
    }
    QTemporaryDir users;
    const QByteArray savedHome = qgetenv("HOME");
    qputenv("HOME", QByteArray::fromStdString(WriteProfileFixture(users.path())));
    RegisterPages();
    CMainFrame frame;
    frame.show();
    frame.View()->ShowFirstPage();
    frame.ShowPage(PageId::Recovery);
    QApplication::processEvents();
    auto* page = frame.View()->Host()->PageAs<RecoveryPage>();
    if (page == nullptr) {
        std::fprintf(stderr, "the recovery page is not registered\n");
        ++g_failures;
        return;
    }
    QTreeView* tree = page->findChild<QTreeView*>("treeFldrView");
    const QModelIndex inbox = tree != nullptr ? FindItem(tree->model(), "Inbox") : QModelIndex();
    if (!inbox.isValid()) {
        std::fprintf(stderr, "the profile's Inbox is not in the tree\n");
        ++g_failures;
        return;
    }
    tree->setCurrentIndex(inbox);
    QKeyEvent open(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(tree, &open);  // opens and lists the mailbox
    QApplication::processEvents();
    Save(frame, "recovery-page-list");
    const CMessageListModel* model = page->List()->Model();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->Row(row).hasAttachments) {
            page->List()->ShowMessage(row);
            break;
        }
    }
    // The preview is read on a worker.
    while (page->List()->Preview()->IsBusy()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    QApplication::processEvents();
    Save(frame, "recovery-page-preview");
    // A filter typed above the list: the matching rows, deleted ones greyed, and the count.
    if (auto* filter = page->findChild<QLineEdit*>("messageFilter")) {
        filter->setText("invoice");
        emit filter->returnPressed();
        QApplication::processEvents();
        Save(frame, "recovery-page-filtered");
        filter->clear();
        QApplication::processEvents();
    }
    // The same page in a maximised window on a larger screen: every pane grows.
    const QSize normal = frame.size();
    frame.resize(1600, 1000);
    QApplication::processEvents();
    Save(frame, "recovery-page-large");
    frame.resize(normal);
    FindTabPicks(*page);
    qputenv("HOME", savedHome);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The pictures show the window as it starts, not as the developer last left it.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QSettings("Mailvane", "mailvane").clear();
    InstallFontSubstitutions();
    CMessageBox::SetTestMode(true);
    CShellOpen::SetHandler([](const QUrl&) { return true; });
    CFileDialogs::SetTestMode(true);
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
    QDir().mkpath(g_folder);

    {
        CMainFrame frame;
        frame.show();
        frame.View()->ShowFirstPage();
        QApplication::processEvents();
        Save(frame, "main-window");
        CAboutDlg about(&frame);
        about.show();
        QApplication::processEvents();
        Save(about, "about-box");
        about.close();
        // The manual in the program's own window, as shown where the desktop cannot open it.
        frame.ShowHelpSection("tree");
        QApplication::processEvents();
        if (HelpWindow* help = frame.Help()) {
            Save(*help, "help-window");
            help->close();
        }
        SavingDialogs(frame);
    }
    RecoveryPageShot();
    GradientButtons();
    PictureButtons();
    CheckBoxes();
    StaticTexts();
    HyperLinks();
    ColumnTree();
    Spinner();
    Artwork();
    ProfileTab();
    FindTab();
    FindDialog();
    FindDialogSearching();
    DrivePages();
    return g_failures == 0 ? 0 : 1;
}
