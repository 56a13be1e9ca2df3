#include "app/RegisterPages.h"

#include "app/CMainFrame.h"
#include "app/RecoveryHooks.h"
#include "app/SaveCommand.h"
#include "discovery/CFindView.h"
#include "discovery/CProfileView.h"

// Each page adds its factory here, for example
//     CUIRenderer::SetPageFactory({3, 5}, [](CUIRenderer* host) { return new CRepairFile(host); });
// A pair without a factory leaves the page host empty.
void RegisterPages() {
    CMainFrame::SetSaveCommand([](CMainFrame& frame) { RunSaveCommand(frame); });
    SetSourceTabFactory(0, [](QWidget* parent, const RecoveryPanes& panes) {
        return new CProfileView(parent, panes);
    });
    SetSourceTabFactory(1, [](QWidget* parent, const RecoveryPanes& panes) {
        return new CFindView(parent, panes);
    });
}
