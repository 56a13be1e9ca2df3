#include "gui/drives/FoundFilesSave.h"

#include <memory>

#include "gui/recovery/SavingLogDialog.h"
#include "gui/shell/AppShell.h"

void RunFoundFilesSave(AppShell& shell, const FoundFilesSelection& selection,
                       const std::string& destination, const SaveClock& clock) {
    const std::string folder = BuildFoundFilesFolder(destination, clock);
    shell.SetLastOutputFolder(folder);
    // The saving thread gets its own copies.
    auto job = std::make_unique<SaveJob>([files = selection.files, drive = selection.drive,
                                          folder](SaveJob& save) {
        SaveFoundFiles(drive, files, folder, [&save](const std::string& path, bool ok) {
            save.AddRow({path, path, ok, ok ? "" : "could not be copied", 0, false, path, false});
        });
    });
    SavingLogDialog log(shell, shell.Window(), folder, std::move(job));
    log.exec();
}
