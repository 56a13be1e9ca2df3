#include "app/RegisterPages.h"

#include "app/CRepairFile.h"
#include "app/CUIRenderer.h"

// Each page adds one line here when it lands, for example
//     CUIRenderer::SetPageFactory({3, 5}, [](CUIRenderer* host) { return new CRepairFile(host); });
// and the save flow adds
//     CMainFrame::SetSaveCommand([](CMainFrame& frame) { RunSaveCommand(frame); });
// Until then those pairs leave the page host empty and Save does nothing.
void RegisterPages() {
    CUIRenderer::SetPageFactory({3, 5}, [](CUIRenderer* host) { return new CRepairFile(host); });
}
