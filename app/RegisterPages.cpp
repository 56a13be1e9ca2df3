#include "app/RegisterPages.h"

#include "app/CMainFrame.h"
#include "app/SaveCommand.h"

// Each page adds one line here when it lands, for example
//     CUIRenderer::SetPageFactory({3, 5}, [](CUIRenderer* host) { return new CRepairFile(host); });
// Until then those pairs leave the page host empty.
void RegisterPages() {
    CMainFrame::SetSaveCommand([](CMainFrame& frame) { RunSaveCommand(frame); });
}
