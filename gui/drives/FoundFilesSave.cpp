#include "gui/drives/FoundFilesSave.h"

#include <vector>

#include "engine/drives/SaveFoundFiles.h"
#include "gui/drives/DriveRecoveryState.h"
#include "gui/recovery/CDlgRecoveredItems.h"
#include "gui/shell/AppShell.h"
#include "gui/shell/SharedSettings.h"

bool IsFoundFilesSave(const AppShell& shell) {
    return shell.CurrentPage() == PageId::FoundFiles &&
           !TickedFoundFiles(DriveRecoveryState::FoundFileList()).empty();
}

void RunFoundFilesSave(AppShell& shell, const std::string& destination, const SaveClock& clock) {
    // Collected here, on the GUI thread that owns the ticks; the saving thread gets copies.
    const std::vector<FoundFileToSave> files =
        TickedFoundFiles(DriveRecoveryState::FoundFileList());
    const std::string drive = DriveRecoveryState::GetSelectedDriveName();
    const std::string folder = BuildFoundFilesFolder(destination, clock);
    SharedSettings::SetRecoveredRootFolder(folder);
    CDlgRecoveredItems log(
        shell, shell.Window(), folder, [files, drive, folder](SaveLogWindow& window) {
            SharedSettings::SetLastOutputFolder(folder);
            SaveFoundFiles(drive, files, folder, [&window](const std::string& path, bool ok) {
                window.AddLogRow(path, ok);
            });
        });
    log.exec();
}
