#include "gui/app/SaveCommand.h"

#include <algorithm>
#include <memory>

#include "gui/desktop/CMessageBox.h"
#include "gui/recovery/CDlgEmailSaveOption.h"
#include "gui/recovery/SavingLogDialog.h"
#include "gui/shell/AppShell.h"

void RunSaveCommand(AppShell& shell, const SaveClock& clock,
                    const FoundFilesSelection& foundFiles) {
    if (!shell.IsSaveEnabled()) {
        return;
    }
    // On the found-files page with ticked hits Save copies those files; else the mailboxes.
    const bool found = !foundFiles.empty();
    QString destination;
    SaveFormat format = SaveFormat::EmlFiles;
    bool withRebuilt = false;
    const std::vector<MailboxRef> mailboxes =
        found ? std::vector<MailboxRef>{} : shell.CheckedMailboxes();
    const std::vector<IndexOnlyMailboxRef> indexOnly =
        found ? std::vector<IndexOnlyMailboxRef>{} : shell.CheckedIndexOnlyMailboxes();
    // Folders whose messages only their index remembers have nothing to write: said here rather
    // than with an empty output folder.
    if (!found && mailboxes.empty() &&
        std::none_of(indexOnly.begin(), indexOnly.end(),
                     [](const IndexOnlyMailboxRef& folder) { return folder.rebuildable; })) {
        CMessageBox::Information(
            shell.Window(),
            "Nothing to save: only the index remembers the messages of the ticked " +
                QString(indexOnly.size() == 1 ? "folder" : "folders") +
                "; their text is lost. Open a folder to see the list of what it held.");
        return;
    }
    {
        CDlgEmailSaveOption option(&destination, shell, shell.Window(),
                                   {mailboxes, shell.ListedCounts(), !found, indexOnly});
        if (option.exec() != QDialog::Accepted || destination.isEmpty()) {
            return;
        }
        format = option.Format();
        withRebuilt = option.WithRebuilt();
    }
    if (found) {
        RunFoundFilesSave(shell, foundFiles, destination.toStdString(), clock);
        shell.UpdateCommandStates();
        return;
    }
    // Checked once more before the first write: the folder may have gone since OK.
    std::string problem = CheckSaveDestination(destination.toStdString(), mailboxes);
    if (problem.empty()) {
        problem = shell.SaveDestinationProblem(destination.toStdString());
    }
    if (!problem.empty()) {
        CMessageBox::Error(shell.Window(),
                           "Nothing was saved: " + QString::fromStdString(problem) + ".");
        return;
    }
    // Made new here, never reused: a folder already there (a save in the same second, one
    // planted by someone else) gives the next free name. When none can be made, each row of the
    // log says why.
    const NewRecoveredRoot created = CreateRecoveredRoot(destination.toStdString(), clock);
    const std::string root = created.path.empty()
                                 ? BuildRecoveredRootFolder(destination.toStdString(), clock)
                                 : created.path;
    shell.ReleaseOpenedMailbox();
    {
        auto job =
            std::make_unique<SaveJob>(SaveRequest{mailboxes, root, format, withRebuilt, indexOnly});
        SavingLogDialog log(shell, shell.Window(), root, std::move(job));
        log.exec();
    }
    // The save changed LastOutputFolder, which enables Open Recovered Folder in the menu.
    shell.UpdateCommandStates();
}
