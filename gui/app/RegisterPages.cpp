#include "gui/app/RegisterPages.h"

#include <memory>

#include "gui/app/SaveCommand.h"
#include "gui/disk/DiskRecoveryPage.h"
#include "gui/find/CFindView.h"
#include "gui/find/CProfileView.h"
#include "gui/recovery/RecoveryPage.h"

// The pages built outside the shell (the recovery page with its source tabs, the drive road)
// and the Save command.
MainFrameParts ProgramParts(std::shared_ptr<DriveRoad> road) {
    MainFrameParts parts;
    parts.pages[PageId::Recovery] = [](PageHost* host, AppShell& shell) {
        SourceTabFactories tabs;
        tabs.profiles = [](QWidget* parent, SourcePanes& panes) {
            return new CProfileView(parent, panes);
        };
        tabs.find = CFindView::Factory();
        return new RecoveryPage(shell, host, std::move(tabs));
    };
    // The drive page hands the chosen drive on to the found-files page through the road, which
    // the factories and the Save command share.
    parts.pages[PageId::Drives] = [road](PageHost* host, AppShell& shell) {
        return road->MakeDrivePage(host, shell);
    };
    parts.pages[PageId::FoundFiles] = [road](PageHost* host, AppShell& shell) {
        return road->MakeFoundFilesPage(host, shell);
    };
    parts.pages[PageId::DiskRecovery] = [](PageHost* host, AppShell& shell) {
        auto* page = new DiskRecoveryPage(shell, host);
        page->setGeometry(host->rect());
        page->Start();
        return page;
    };
    parts.save = [road](AppShell& shell) {
        RunSaveCommand(shell, LocalClockTime, road->TickedFoundFiles(shell));
    };
    return parts;
}
