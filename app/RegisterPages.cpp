#include "app/RegisterPages.h"

#include "app/RecoveryHooks.h"
#include "discovery/CFindView.h"
#include "discovery/CProfileView.h"

// Each page adds one line here when it lands, for example
//     CUIRenderer::SetPageFactory({3, 5}, [](CUIRenderer* host) { return new CRepairFile(host); });
// and the save flow adds
//     CMainFrame::SetSaveCommand([](CMainFrame& frame) { RunSaveCommand(frame); });
// Until then those pairs leave the page host empty and Save does nothing.
void RegisterPages() {
    SetSourceTabFactory(0, [](QWidget* parent, const RecoveryPanes& panes) {
        return new CProfileView(parent, panes);
    });
    SetSourceTabFactory(1, [](QWidget* parent, const RecoveryPanes& panes) {
        return new CFindView(parent, panes);
    });
}
