#include "app/SaveCommand.h"

#include "app/CDlgEmailSaveOption.h"
#include "app/CDlgRecoveredItems.h"
#include "app/CMainFrame.h"
#include "core/SharedSettings.h"
#include "drives/FoundFilesSave.h"

void RunSaveCommand(CMainFrame& frame, const SaveClock& clock) {
    if (!SharedSettings::GetSaveEnabled()) {
        return;
    }
    // On the found-files page with ticked hits Save copies those files; else the mailboxes.
    const bool foundFiles = IsFoundFilesSave();
    QString destination;
    {
        CDlgEmailSaveOption option(&destination, &frame);
        if (option.exec() != QDialog::Accepted || destination.isEmpty()) {
            return;
        }
    }
    if (foundFiles) {
        RunFoundFilesSave(frame, destination.toStdString(), clock);
        frame.UpdateCommandStates();
        return;
    }
    const std::string root = BuildRecoveredRootFolder(destination.toStdString(), clock);
    SharedSettings::SetRecoveredRootFolder(root);
    {
        CDlgRecoveredItems log(&frame, root);
        log.exec();
    }
    // The save changed LastOutputFolder, which enables Open Recovered Folder in the menu.
    frame.UpdateCommandStates();
}
