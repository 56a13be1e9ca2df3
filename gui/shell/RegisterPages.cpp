#include "gui/shell/RegisterPages.h"

#include "gui/drives/CRecoverDriveDlg.h"
#include "gui/drives/CRecoverFoundFileDlg.h"
#include "gui/find/CFindView.h"
#include "gui/find/CProfileView.h"
#include "gui/recovery/RecoveryHooks.h"
#include "gui/recovery/RecoveryPage.h"
#include "gui/recovery/SaveCommand.h"
#include "gui/shell/CMainFrame.h"
#include "gui/shell/PageHost.h"

// The pages built outside the shell, the source tabs of the recovery page and the Save command.
void RegisterPages() {
    PageHost::SetPageFactory(PageId::Recovery, [](PageHost* host, AppShell& shell) {
        return new RecoveryPage(shell, host);
    });
    PageHost::SetPageFactory(PageId::Drives, [](PageHost* host, AppShell& shell) {
        auto* page = new CRecoverDriveDlg(shell, host);
        page->setGeometry(host->rect());
        page->OnInitialUpdate();
        return page;
    });
    PageHost::SetPageFactory(PageId::FoundFiles, [](PageHost* host, AppShell& shell) {
        auto* page = new CRecoverFoundFileDlg(shell, host);
        page->setGeometry(host->rect());
        page->OnInitialUpdate();
        return page;
    });
    CMainFrame::SetSaveCommand([](AppShell& shell) { RunSaveCommand(shell); });
    SetSourceTabFactory(0, [](QWidget* parent, const RecoveryPanes& panes) {
        return new CProfileView(parent, panes);
    });
    SetSourceTabFactory(1, [](QWidget* parent, const RecoveryPanes& panes) {
        return new CFindView(parent, panes);
    });
}
