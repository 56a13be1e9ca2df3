#include "gui/app/CMainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "engine/platform/Paths.h"
#include "gui/app/MainView.h"
#include "gui/controls/CTxHeaderCtrl.h"
#include "gui/desktop/CFileDialogs.h"
#include "gui/desktop/CMessageBox.h"
#include "gui/desktop/CShellOpen.h"
#include "gui/desktop/GuiSettings.h"
#include "gui/disk/DiskRecoveryPage.h"
#include "gui/shell/BannerView.h"
#include "gui/shell/CAboutDlg.h"
#include "gui/shell/HelpWindow.h"
#include "gui/shell/PageHost.h"
#include "gui/shell/WelcomePage.h"

namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 700;

const char kBackFromRecovery[] =
    "Do you want to go back to the start page?\n\nThe chosen user and profile, the ticked "
    "folders and the opened mailbox are kept, and are here again when you press Next.";

const char kImportSection[] = "import";
const char kGeometryKey[] = "mainWindow/geometry";

QString HelpFilePath() {
    return QString::fromStdString(ProgramDirectory()) + "vnhp.html";
}

}  // namespace

CMainFrame::CMainFrame(MainFrameParts parts)
    : m_saveCommand(std::move(parts.save)),
      m_desktop(parts.desktop != nullptr ? parts.desktop : &m_systemDesktop) {
    setObjectName("mainFrame");
    BuildMenu();
    m_view = new MainView(*this, std::move(parts.pages), this);
    setCentralWidget(m_view);
    if (CTxHeaderCtrl* banner = m_view->Banner()->Banner()) {
        connect(banner, &CTxHeaderCtrl::backClicked, this, &CMainFrame::OnBack);
        connect(banner, &CTxHeaderCtrl::nextClicked, this, &CMainFrame::OnNext);
        connect(banner, &CTxHeaderCtrl::saveClicked, this, &CMainFrame::OnSave);
        connect(banner, &CTxHeaderCtrl::helpClicked, this, &CMainFrame::OnHelpManual);
    }
    // The designed size is where the window starts and the least it needs; it grows from there.
    setMinimumSize(kWidth, kHeight);
    resize(kWidth, kHeight);
    m_view->Host()->KeepPageWhenLeft(PageId::Recovery);
    setWindowTitle("Brivane Mailvane (Version 1.0)");
}

CMainFrame::~CMainFrame() {
    // The pages go first, while the frame they hold as their shell is still whole; what they
    // tell it on the way out no longer matters.
    m_closing = true;
    delete m_view;
    m_view = nullptr;
}

void CMainFrame::BuildMenu() {
    auto add = [this](QMenu* menu, const QString& text, const char* name, auto handler) {
        QAction* action = menu->addAction(text);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    QMenu* file = menuBar()->addMenu("&File");
    file->setObjectName("menuFile");
    m_back = add(file, "&Back", "actionBack", &CMainFrame::OnBack);
    m_next = add(file, "&Next", "actionNext", &CMainFrame::OnNext);
    file->addSeparator();
    m_save = add(file, "Save", "actionSave", &CMainFrame::OnSave);
    m_save->setShortcut(QKeySequence::Save);
    file->addSeparator();
    add(file, "E&xit", "actionExit", &CMainFrame::close);
    QMenu* help = menuBar()->addMenu("&Help");
    help->setObjectName("menuHelp");
    m_openFolder = add(help, "&Open Recovered Folder", "actionOpenRecoveredFolder",
                       &CMainFrame::OnOpenRecoveredFolder);
    m_importFile = add(help, "&Import Recovered Emails", "actionImportRecoveredFile",
                       &CMainFrame::OnImportRecoveredFile);
    help->addSeparator();
    add(help, "&Help Manual", "actionHelpManual", &CMainFrame::OnHelpManual)
        ->setShortcut(QKeySequence::HelpContents);
    add(help, "&About", "actionAbout", &CMainFrame::OnAbout);
    connect(file, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    connect(help, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    UpdateCommandStates();
}

void CMainFrame::UpdateCommandStates() {
    m_back->setEnabled(m_backEnabled);
    m_next->setEnabled(m_nextEnabled);
    m_save->setEnabled(m_saveEnabled);
    const bool recovered = !m_lastOutputFolder.empty();
    m_openFolder->setEnabled(recovered);
    m_importFile->setEnabled(recovered);
}

void CMainFrame::SetBackEnabled(bool enable) {
    if (m_closing) {
        return;
    }
    m_backEnabled = enable;
    if (CTxButton* button = m_view->Banner()->Banner()->Button(CTxHeaderCtrl::Command::Back)) {
        button->Enable(enable);
    }
    UpdateCommandStates();
}

void CMainFrame::SetNextEnabled(bool enable) {
    if (m_closing) {
        return;
    }
    m_nextEnabled = enable;
    if (CTxButton* button = m_view->Banner()->Banner()->Button(CTxHeaderCtrl::Command::Next)) {
        button->Enable(enable);
    }
    UpdateCommandStates();
}

void CMainFrame::SetSaveEnabled(bool enable) {
    if (m_closing) {
        return;
    }
    m_saveEnabled = enable;
    if (CTxButton* button = m_view->Banner()->Banner()->Button(CTxHeaderCtrl::Command::Save)) {
        button->Enable(enable);
    }
    UpdateCommandStates();
}

void CMainFrame::ShowPage(PageId page) {
    if (!m_closing) {
        if (page == PageId::DiskRecovery) {
            // Its findings open in a recovery page of their own: the kept one goes.
            m_view->Host()->DiscardKeptPages();
        }
        m_view->Host()->ShowPage(page);
    }
}

PageId CMainFrame::CurrentPage() const {
    return m_closing ? PageId::None : m_view->Host()->CurrentPage();
}

QString CMainFrame::BrowseForDestination() {
    return CFileDialogs::BrowseForFolder(this, "Select destination path to save recovered file.");
}

void CMainFrame::OnBack() {
    PageHost* host = m_view->Host();
    switch (host->CurrentPage()) {
        case PageId::Drives:
            host->ShowPage(PageId::Welcome);
            break;
        case PageId::Recovery:
            if (CMessageBox::Question(this, kBackFromRecovery)) {
                host->ShowPage(PageId::Welcome);
            }
            break;
        case PageId::DiskRecovery:
            if (auto* page = host->PageAs<DiskRecoveryPage>(); page == nullptr || !page->GoBack()) {
                host->ShowPage(PageId::Welcome);
            }
            break;
        case PageId::FoundFiles:
            if (CMessageBox::Question(this, "Do you want to move to last page?")) {
                host->ShowPage(PageId::Drives);
            }
            break;
        default:
            break;
    }
}

void CMainFrame::OnNext() {
    PageHost* host = m_view->Host();
    switch (host->CurrentPage()) {
        case PageId::Welcome: {
            const WelcomePage* welcome = host->Welcome();
            const bool drives = welcome != nullptr && welcome->IsDriveOptionTicked();
            if (drives) {
                host->DiscardKeptPages();  // another source: the recovery page starts afresh
            }
            host->ShowPage(drives ? PageId::DiskRecovery : PageId::Recovery);
            break;
        }
        case PageId::Drives:
            host->ShowPage(PageId::FoundFiles);
            break;
        default:
            break;
    }
}

void CMainFrame::OnSave() {
    if (m_saveCommand) {
        m_saveCommand(*this);
    }
}

void CMainFrame::OnOpenRecoveredFolder() {
    const QString folder = QString::fromStdString(m_lastOutputFolder);
    if (!folder.isEmpty() && !m_desktop->Open(folder)) {
        CMessageBox::ShowPath(this, "The desktop could not open the recovered folder. It is here:",
                              QDir::toNativeSeparators(folder));
    }
}

void CMainFrame::OnImportRecoveredFile() {
    // The manual's import section tells how to bring the saved files into a mail program.
    QUrl section = QUrl::fromLocalFile(HelpFilePath());
    section.setFragment(kImportSection);
    if (!m_desktop->OpenUrl(section)) {
        ShowHelpSection(kImportSection);
    }
}

void CMainFrame::OnHelpManual() {
    if (!m_desktop->Open(HelpFilePath())) {
        ShowHelpSection({});
    }
}

void CMainFrame::ShowHelpSection(const QString& anchor) {
    if (m_help.isNull()) {
        m_help = new HelpWindow(HelpFilePath(), *m_desktop, this);
    }
    // Asked for from a modal dialog (the saving log's Import Recovered Emails), the help would
    // open behind it, blocked until it closes: it comes in front as the newest modal window
    // instead, and is modeless again when asked for from the main window.
    QWidget* modal = QApplication::activeModalWidget();
    const Qt::WindowModality modality =
        modal != nullptr && modal != m_help ? Qt::ApplicationModal : Qt::NonModal;
    if (m_help->windowModality() != modality) {
        m_help->hide();
        m_help->setWindowModality(modality);
    }
    m_help->ShowSection(anchor);
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

HelpWindow* CMainFrame::Help() const {
    return m_help.data();
}

void CMainFrame::OnAbout() {
    CAboutDlg about(this, *m_desktop);
    about.exec();
}

bool CMainFrame::RestoreGeometry() {
    const QByteArray kept = ReadGuiSetting(kGeometryKey).toByteArray();
    return !kept.isEmpty() && restoreGeometry(kept);
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (!CMessageBox::Question(this, "Do you want to close the application?")) {
        event->ignore();
        return;
    }
    WriteGuiSetting(kGeometryKey, saveGeometry());
    m_view->Host()->DiscardKeptPages();
    m_view->Host()->DestroyPages();
    event->accept();
}
