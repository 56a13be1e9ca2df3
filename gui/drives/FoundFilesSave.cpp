#include "gui/drives/FoundFilesSave.h"

#include <memory>
#include <vector>

#include "engine/drives/SaveFoundFiles.h"
#include "gui/drives/DriveRecoveryState.h"
#include "gui/recovery/SavingLogDialog.h"
#include "gui/shell/AppShell.h"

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
    shell.SetLastOutputFolder(folder);
    auto job = std::make_unique<SaveJob>([files, drive, folder](SaveJob& save) {
        SaveFoundFiles(drive, files, folder, [&save](const std::string& path, bool ok) {
            save.AddRow({path, path, ok, ok ? "" : "could not be copied", 0, false, path, false});
        });
    });
    SavingLogDialog log(shell, shell.Window(), folder, std::move(job));
    log.exec();
}
