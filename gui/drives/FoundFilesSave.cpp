#include "gui/drives/FoundFilesSave.h"

#include <vector>

#include "engine/base/SharedSettings.h"
#include "engine/drives/DriveRecoveryState.h"
#include "engine/drives/SaveFoundFiles.h"
#include "gui/recovery/CDlgRecoveredItems.h"
#include "gui/shell/CMainFrame.h"

bool IsFoundFilesSave() {
    return SharedSettings::GetCurrentPage() == SharedSettings::PagePair{2, 3} &&
           !TickedFoundFiles().empty();
}

void RunFoundFilesSave(CMainFrame& frame, const std::string& destination, const SaveClock& clock) {
    // Collected here, on the GUI thread that owns the ticks; the saving thread gets copies.
    const std::vector<FoundFileToSave> files = TickedFoundFiles();
    const std::string drive = DriveRecoveryState::GetSelectedDriveName();
    const std::string folder = BuildFoundFilesFolder(destination, clock);
    SharedSettings::SetRecoveredRootFolder(folder);
    CDlgRecoveredItems log(&frame, folder, [files, drive, folder](SaveLogWindow& window) {
        SharedSettings::SetLastOutputFolder(folder);
        SaveFoundFiles(drive, files, folder,
                       [&window](const std::string& path, bool ok) { window.AddLogRow(path, ok); });
    });
    log.exec();
}
