#include "app/RegisterPages.h"

#include "app/CMainFrame.h"
#include "app/CUIRenderer.h"
#include "app/SaveCommand.h"
#include "drives/CRecoverDriveDlg.h"
#include "drives/CRecoverFoundFileDlg.h"

// Each page adds one line here when it lands, for example
//     CUIRenderer::SetPageFactory({3, 5}, [](CUIRenderer* host) { return new CRepairFile(host); });
// Until then those pairs leave the page host empty.
void RegisterPages() {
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
}
