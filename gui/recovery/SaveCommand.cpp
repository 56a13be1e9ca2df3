#include "gui/recovery/SaveCommand.h"

#include <memory>

#include "gui/drives/FoundFilesSave.h"
#include "gui/recovery/CDlgEmailSaveOption.h"
#include "gui/recovery/CDlgRecoveredItems.h"
#include "gui/shell/AppShell.h"
#include "gui/shell/SharedSettings.h"

void RunSaveCommand(AppShell& shell, const SaveClock& clock) {
    if (!SharedSettings::GetSaveEnabled()) {
        return;
    }
    // On the found-files page with ticked hits Save copies those files; else the mailboxes.
    const bool foundFiles = IsFoundFilesSave(shell);
    QString destination;
    {
        CDlgEmailSaveOption option(&destination, shell, shell.Window());
        if (option.exec() != QDialog::Accepted || destination.isEmpty()) {
            return;
        }
    }
    if (foundFiles) {
        RunFoundFilesSave(shell, destination.toStdString(), clock);
        shell.UpdateCommandStates();
        return;
    }
    // Made new here, never reused: a folder already there (a save in the same second, one
    // planted by someone else) gives the next free name. When none can be made, each row of the
    // log says why.
    const NewRecoveredRoot created = CreateRecoveredRoot(destination.toStdString(), clock);
    const std::string root = created.path.empty()
                                 ? BuildRecoveredRootFolder(destination.toStdString(), clock)
                                 : created.path;
    SharedSettings::SetRecoveredRootFolder(root);
    {
        auto job = std::make_unique<SaveJob>(SaveRequest{shell.CheckedMailboxes(), root});
        CDlgRecoveredItems log(shell, shell.Window(), root, std::move(job));
        log.exec();
    }
    // The save changed LastOutputFolder, which enables Open Recovered Folder in the menu.
    shell.UpdateCommandStates();
}
