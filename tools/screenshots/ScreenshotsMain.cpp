// Renders the main window, the About box and each custom control in its states to PNG files on
// the offscreen platform: mailvane_screenshots [FOLDER] (default docs/screenshots).

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "engine/drives/CFoundFileList.h"
#include "engine/mailbox/CFolderTree.h"
#include "engine/mailbox/RecoveredRoot.h"
#include "engine/mailbox/SaveWalk.h"
#include "engine/platform/FileIo.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/MainView.h"
#include "gui/app/RegisterPages.h"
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
#include "gui/disk/DiskRecoveryPage.h"
#include "gui/drives/CDlgCollectDrives.h"
#include "gui/drives/DrivePage.h"
#include "gui/drives/DriveRoad.h"
#include "gui/drives/FoundFilesPage.h"
#include "gui/find/CFindDlg.h"
#include "gui/find/CFindView.h"
#include "gui/find/CProfileView.h"
#include "gui/recovery/CDlgEmailSaveOption.h"
#include "gui/recovery/CDlgProgress.h"
#include "gui/recovery/CMailBodyView.h"
#include "gui/recovery/FolderTreeView.h"
#include "gui/recovery/MailboxRunJob.h"
#include "gui/recovery/MessageListView.h"
#include "gui/recovery/MessageSourceWindow.h"
#include "gui/recovery/MessageWindow.h"
#include "gui/recovery/PreviewController.h"
#include "gui/recovery/RecoveryPage.h"
#include "gui/recovery/RemoteContentBar.h"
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

// The pictures start no desktop program: every open is taken as done.
class CNoDesktop final : public CShellOpen {
public:
    bool OpenUrl(const QUrl&) override { return true; }
};
CNoDesktop g_noDesktop;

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
        auto* button = new GradientButton(&sheet);
        button->Create("Next >>", QRect(20 + 145 * i, 34, 120, 40), &sheet);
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
            button->CreateImage(10 + 75 * i, 5 + 100 * row + 15, &sheet, pictures[i]);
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
    auto* off = new CTxCtrlCheckBox(&sheet);
    off->setGeometry(20, 10, 400, 28);
    off->SetText("Recover Deleted and Lost DBX File");
    off->SetTextFont(22, "Segoe UI", 700, QColor(3, 31, 105));
    auto* on = new CTxCtrlCheckBox(&sheet);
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
        auto* link = new CXHyperLink(&sheet);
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
    // A scan that finds three hits.
    const ScanJob::Runner scan = [](const ScanRequest&, ScanSink& sink, int*) {
        CFoundFileList found;
        found.Start();
        const FoundFile hits[] = {
            {1048576, 2106368, 0}, {73400320, 262784, 0}, {5368709120, 1250304, 0}};
        for (const FoundFile& hit : hits) {
            *found.Current() = hit;
            sink.OnFound(*found.Commit());
        }
        sink.OnProgress(99);
        return true;
    };
    MainFrameParts parts = ProgramParts(std::make_shared<DriveRoad>(DriveRoadSources{
        {machine.path().toStdString() + "/sys", machine.path().toStdString() + "/mountinfo"},
        scan}));
    parts.desktop = &g_noDesktop;
    CMainFrame frame(std::move(parts));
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
    if (auto* tree = host->Page()->findChild<QTreeWidget*>("driveTree")) {
        tree->setCurrentItem(tree->topLevelItem(0)->child(2));
    }
    QApplication::processEvents();
    Save(frame, "drive-page");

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
    // The profile's search database: its presence offers the rebuilt messages in the dialog.
    QFile searchDatabase(
        QString::fromStdString((work / "profile" / "global-messages-db.sqlite").string()));
    (void)searchDatabase.open(QIODevice::WriteOnly);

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
        option.findChild<GradientButton*>("saveOptionBrowse")->click();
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
    static const FindHit hits[] = {
        {"Inbox", "2.41 MB", "/home/ann/.thunderbird/x1y2z3.default/Mail/Local Folders/Inbox"},
        {"Inbox.msf", "18.6 KB",
         "/home/ann/.thunderbird/x1y2z3.default/Mail/Local Folders/Inbox.msf"},
        {"Inbox", "611 KB",
         "/home/ann/.thunderbird/x1y2z3.default/ImapMail/imap.example.org/Inbox"},
        {"Inbox_old", "", "/home/ann/Backup/Inbox_old"},
    };
    // A run that finds these rows; its end sets the group's caption from them.
    CFindDlg dialog(&chosen, nullptr, CFindDlg::Places{{"/", "/mnt/windows"}, {}},
                    [](const SearchRequest&, SearchSink& sink) {
                        for (const FindHit& hit : hits) {
                            sink.OnHit(hit);
                        }
                    });
    dialog.findChild<QLineEdit*>("findFileName")->setText("Inbox");
    dialog.StartOrStopSearch();
    while (!dialog.SearchIdle()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    dialog.show();
    QApplication::processEvents();
    dialog.findChild<QLineEdit*>("findFileName")->deselect();
    dialog.OnResultClick(dialog.StateImageRect(0).center());
    dialog.OnResultClick(dialog.StateImageRect(2).center());
    QApplication::processEvents();
    Save(dialog, "find-dialog");
    // Made wider, the paths show whole.
    dialog.resize(1000, 560);
    QApplication::processEvents();
    Save(dialog, "find-dialog-wide");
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

// The progress window part way through listing a big mailbox: one bar for the split and the
// listing, the messages listed so far beside it.
void ProgressDialogShot() {
    QTemporaryDir dir;
    const QString path = dir.filePath("Inbox");
    QFile mailbox(path);
    if (!mailbox.open(QIODevice::WriteOnly)) {
        ++g_failures;
        return;
    }
    for (int i = 0; i < 200000; ++i) {
        mailbox.write(QStringLiteral("From - Mon Jan 01 00:00:00 2024\r\nFrom: ann@example.org\r\n"
                                     "Subject: Report %1\r\n\r\nThe figures of week %1.\r\n")
                          .arg(i)
                          .toUtf8());
    }
    mailbox.close();
    const std::string file = path.toStdString();
    MailboxRunJob job(MailboxRef{file, file, MailboxKind::PickedFile});
    CDlgProgress dialog(job, nullptr);
    dialog.show();  // starts the job
    while (!dialog.IsClosable() && (dialog.CountText().isEmpty() || dialog.ProgressValue() < 50)) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
    Save(dialog, "progress-dialog");
    dialog.OnStop();
    while (!dialog.IsClosable()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }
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

// The shown main window's recovery page, turned to; null (counted as a failure) when the window
// has none.
RecoveryPage* ShowRecoveryPage(CMainFrame& frame) {
    frame.View()->ShowFirstPage();
    frame.ShowPage(PageId::Recovery);
    QApplication::processEvents();
    auto* page = frame.View()->Host()->PageAs<RecoveryPage>();
    if (page == nullptr) {
        std::fprintf(stderr, "the recovery page is not registered\n");
        ++g_failures;
    }
    return page;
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
    MainFrameParts parts = ProgramParts();
    parts.desktop = &g_noDesktop;
    CMainFrame frame(std::move(parts));
    frame.show();
    RecoveryPage* page = ShowRecoveryPage(frame);
    if (page == nullptr) {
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

// A newsletter with pictures from the Internet, one picture of its own and two attachments, for
// the actions on one message: the row's menu, the remote-content bar, View Source and the
// message in a window of its own.
void MessageActionShots() {
    QTemporaryDir dir;
    // A user of its own, so the Profiles tab names no account of the machine.
    const QByteArray savedHome = qgetenv("HOME");
    QDir(dir.path()).mkpath("users/ann");
    qputenv("HOME", QFile::encodeName(dir.filePath("users/ann")));
    QImage picture(48, 48, QImage::Format_RGB32);
    picture.fill(QColor(3, 31, 105));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const QString path = dir.filePath("Newsletters");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        ++g_failures;
        return;
    }
    file.write(
        "From - Thu Mar 07 08:30:00 2024\r\n"
        "From: Garden Club <news@garden.example>\r\n"
        "To: ann@example.org\r\n"
        "Subject: Spring meeting and seed swap\r\n"
        "Date: Thu, 07 Mar 2024 08:30:00 +0100\r\n"
        "MIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"mix\"\r\n\r\n"
        "--mix\r\nContent-Type: multipart/related; boundary=\"rel\"\r\n\r\n"
        "--rel\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
        "<html><body><img src=\"https://cdn.garden.example/banner.jpg\">"
        "<h2>Spring meeting</h2><p><img src=\"cid:logo@garden.example\"> Dear members, the "
        "spring meeting is on Saturday at ten in the community hall. Bring seeds to swap!</p>"
        "<p>The agenda and a map are attached.</p>"
        "<img src=\"https://track.garden.example/open.gif?id=4711\" width=\"1\">"
        "</body></html>\r\n"
        "--rel\r\nContent-Type: image/png; name=\"logo.png\"\r\nContent-ID: "
        "<logo@garden.example>\r\n"
        "Content-Disposition: inline; filename=\"logo.png\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n" +
        png.toBase64() +
        "\r\n--rel--\r\n"
        "--mix\r\nContent-Type: application/pdf; name=\"agenda.pdf\"\r\n"
        "Content-Disposition: attachment; filename=\"agenda.pdf\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n" +
        QByteArray(18000, 'A').toBase64() +
        "\r\n--mix\r\nContent-Type: image/jpeg; name=\"map.jpg\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n" +
        QByteArray(250000, 'B').toBase64() + "\r\n--mix--\r\n");
    file.close();

    CMainFrame frame(ProgramParts());
    frame.resize(1100, 900);
    frame.show();
    RecoveryPage* page = ShowRecoveryPage(frame);
    if (page == nullptr) {
        qputenv("HOME", savedHome);
        return;
    }
    page->OpenMailbox({path.toStdString(), path.toStdString(), MailboxKind::PickedFile});
    MessageListView* list = page->List();
    // Room for the message: the list above needs only a few rows.
    for (QSplitter* splitter : page->findChildren<QSplitter*>()) {
        if (splitter->orientation() == Qt::Vertical) {
            splitter->setSizes({150, 2000});
        }
    }
    list->ShowMessage(0);
    while (list->Preview()->IsBusy()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    QApplication::processEvents();
    Save(frame, "message-remote-content");
    page->Body()->RemoteBar()->ShowButton()->click();
    QApplication::processEvents();
    Save(frame, "message-remote-addresses");
    page->Body()->RemoteBar()->ShowButton()->click();

    // The row's menu, drawn over the window where it opens.
    std::unique_ptr<QMenu> menu(list->MakeRowMenu(0));
    const QPoint at =
        list->viewport()->mapTo(&frame, list->visualRect(list->model()->index(0, 3)).center());
    menu->popup(frame.mapToGlobal(at));
    QApplication::processEvents();
    QPixmap shot = frame.grab();
    {
        QPainter painter(&shot);
        painter.drawPixmap(at, menu->grab());
    }
    menu->close();
    const QString menuPath = QDir(g_folder).filePath("message-row-menu.png");
    if (shot.save(menuPath)) {
        std::printf("%s\n", qPrintable(menuPath));
    } else {
        ++g_failures;
    }

    if (MessageSourceWindow* source = list->ViewSource(0)) {
        while (source->IsReading()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        QApplication::processEvents();
        Save(*source, "message-source-window");
        source->close();
    }
    if (MessageWindow* window = list->OpenInWindow(0)) {
        while (window->Preview()->IsBusy()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        QApplication::processEvents();
        Save(*window, "message-window");
        window->close();
    }
    qputenv("HOME", savedHome);
}

// Runs a tool for a fixture; false when it is missing or fails.
bool RunTool(const char* name, const QStringList& arguments) {
    const QString program =
        QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
    if (program.isEmpty()) {
        return false;
    }
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitCode() == 0;
}

// "Find deleted mail on a drive or disk image" in the main window: the choice over a stand-in
// drive list, a search under way on a large empty image, and the findings of a FAT image that
// held a Thunderbird profile, deleted since, with a message left in its free space.
void DiskPages() {
    QTemporaryDir machine;
    WriteDriveInventory(machine.path());
    MainFrameParts parts = ProgramParts();
    parts.pages[PageId::DiskRecovery] = [&machine](PageHost* host, AppShell& shell) {
        DiskPageInputs inputs;
        inputs.inventory = {machine.path().toStdString() + "/sys",
                            machine.path().toStdString() + "/mountinfo"};
        auto* page = new DiskRecoveryPage(shell, host, inputs);
        page->setGeometry(host->rect());
        page->Start();
        return page;
    };
    CMainFrame frame(std::move(parts));
    frame.show();
    frame.View()->ShowFirstPage();
    PageHost* host = frame.View()->Host();
    host->ShowPage(PageId::DiskRecovery);
    auto* page = host->PageAs<DiskRecoveryPage>();
    if (page == nullptr) {
        std::fprintf(stderr, "the disk page is not registered\n");
        ++g_failures;
        return;
    }
    for (int i = 0; i < 100 && page->Drives()->topLevelItemCount() < 2; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    if (QTreeWidgetItem* group = page->Drives()->topLevelItem(0);
        group && group->childCount() > 2) {
        page->Drives()->setCurrentItem(group->child(2));
    }
    QApplication::processEvents();
    Save(frame, "disk-page");

    const QString large = machine.path() + "/large.img";
    WriteText(large, "");
    QFile(large).resize(qint64{64} << 30);
    page->ChooseSource(large);
    page->StartSearch();
    QElapsedTimer waited;
    waited.start();
    // Until the speed is known (a second or so into the free space).
    while (page->IsRunning() && !page->ProgressText().contains("MB/s") &&
           waited.elapsed() < 60000) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    waited.restart();
    while (page->IsRunning() && waited.elapsed() < 1500) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    QApplication::processEvents();
    Save(frame, "disk-page-running");
    if (page->StopButton() != nullptr) {
        page->StopButton()->click();
    }
    while (page->IsRunning()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QFile::remove(large);

    const QString image = machine.path() + "/usb-stick.img";
    const QString profile = QStringLiteral(MAILVANE_TEST_DATA_DIR) + "/disk/profile/Profiles";
    WriteText(image, "");
    QFile(image).resize(8 << 20);
    if (!RunTool("mkfs.fat", {"-F", "12", image}) ||
        !RunTool("mcopy", {"-s", "-i", image, profile, "::/"}) ||
        !RunTool("mdeltree", {"-i", image, "::/Profiles"})) {
        std::printf("mkfs.fat or mtools not found, disk findings skipped\n");
        host->DestroyPages();
        return;
    }
    {
        QFile file(image);
        if (file.open(QIODevice::ReadWrite) && file.seek((8 << 20) - 65536)) {
            file.write(
                "From: Dana Whitfield <dana@example.org>\r\n"
                "To: sam@example.org\r\n"
                "Subject: Flight times for Thursday\r\n"
                "Date: Tue, 3 Mar 2026 09:12:44 +0100\r\n"
                "Message-ID: <flight-times@example.org>\r\n"
                "\r\n"
                "The 7:40 from Leeds lands at 9:05.\r\n");
        }
    }
    // A new search lets the stopped one's findings go.
    page->ChooseSource(image);
    page->StartSearch();
    while (page->IsRunning()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    RecoveryPage* results = page->Results();
    QTreeView* tree = results != nullptr ? results->Tree() : nullptr;
    const QModelIndex inbox =
        tree != nullptr ? FindItem(tree->model(), "Inbox (deleted, likely whole)") : QModelIndex();
    if (!inbox.isValid()) {
        std::fprintf(stderr, "the deleted Inbox is not in the disk findings: %s\n",
                     qPrintable(page->Note()));
        ++g_failures;
        host->DestroyPages();
        return;
    }
    tree->setCurrentIndex(inbox);
    QKeyEvent open(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(tree, &open);
    QApplication::processEvents();
    results->List()->ShowMessage(0);
    while (results->List()->Preview()->IsBusy()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    QApplication::processEvents();
    Save(frame, "disk-page-findings");
    host->DestroyPages();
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
    CFileDialogs::SetTestMode(true);
    g_folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
    QDir().mkpath(g_folder);

    {
        CMainFrame frame(MainFrameParts{{}, {}, &g_noDesktop});
        frame.show();
        frame.View()->ShowFirstPage();
        QApplication::processEvents();
        Save(frame, "main-window");
        CAboutDlg about(&frame, frame.Desktop());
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
    ProgressDialogShot();
    MessageActionShots();
    GradientButtons();
    PictureButtons();
    CheckBoxes();
    StaticTexts();
    HyperLinks();
    Spinner();
    Artwork();
    ProfileTab();
    FindTab();
    FindDialog();
    FindDialogSearching();
    DrivePages();
    DiskPages();
    return g_failures == 0 ? 0 : 1;
}
