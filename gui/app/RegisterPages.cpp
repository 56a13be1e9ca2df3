#include "gui/app/RegisterPages.h"

#include "gui/app/CMainFrame.h"
#include "gui/app/SaveCommand.h"
#include "gui/drives/DrivePage.h"
#include "gui/drives/FoundFilesPage.h"
#include "gui/find/CFindView.h"
#include "gui/find/CProfileView.h"
#include "gui/recovery/RecoveryPage.h"
#include "gui/shell/PageHost.h"

// The pages built outside the shell (the recovery page with its source tabs) and the Save command.
void RegisterPages() {
    PageHost::SetPageFactory(PageId::Recovery, [](PageHost* host, AppShell& shell) {
        SourceTabFactories tabs;
        tabs.profiles = [](QWidget* parent, SourcePanes& panes) {
            return new CProfileView(parent, panes);
        };
        tabs.find = CFindView::Factory();
        return new RecoveryPage(shell, host, std::move(tabs));
    });
    PageHost::SetPageFactory(PageId::Drives, [](PageHost* host, AppShell& shell) {
        auto* page = new DrivePage(shell, host);
        page->setGeometry(host->rect());
        page->Start();
        return page;
    });
    PageHost::SetPageFactory(PageId::FoundFiles, [](PageHost* host, AppShell& shell) {
        auto* page = new FoundFilesPage(shell, host);
        page->setGeometry(host->rect());
        page->Start();
        return page;
    });
    CMainFrame::SetSaveCommand([](AppShell& shell) { RunSaveCommand(shell); });
}
