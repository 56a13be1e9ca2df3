#include "app/RegisterPages.h"

#include "app/CMainFrame.h"
#include "app/CRepairFile.h"
#include "app/CUIRenderer.h"
#include "app/RecoveryHooks.h"
#include "app/SaveCommand.h"
#include "discovery/CFindView.h"
#include "discovery/CProfileView.h"
#include "drives/CRecoverDriveDlg.h"
#include "drives/CRecoverFoundFileDlg.h"

// The pages built outside the shell, the source tabs of the recovery page and the Save command.
void RegisterPages() {
    CUIRenderer::SetPageFactory({3, 5}, [](CUIRenderer* host) { return new CRepairFile(host); });
    CUIRenderer::SetPageFactory({2, 2}, [](CUIRenderer* host) {
        auto* page = new CRecoverDriveDlg(host);
        page->setGeometry(host->rect());
        page->OnInitialUpdate();
        return page;
    });
    CUIRenderer::SetPageFactory({2, 3}, [](CUIRenderer* host) {
        auto* page = new CRecoverFoundFileDlg(host);
        page->setGeometry(host->rect());
        page->OnInitialUpdate();
        return page;
    });
    CMainFrame::SetSaveCommand([](CMainFrame& frame) { RunSaveCommand(frame); });
    SetSourceTabFactory(0, [](QWidget* parent, const RecoveryPanes& panes) {
        return new CProfileView(parent, panes);
    });
    SetSourceTabFactory(1, [](QWidget* parent, const RecoveryPanes& panes) {
        return new CFindView(parent, panes);
    });
}
