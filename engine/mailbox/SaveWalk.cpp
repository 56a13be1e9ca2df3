#include "engine/mailbox/SaveWalk.h"

#include "gui/shell/SharedSettings.h"
#include "engine/mailbox/MailboxSplitter.h"

std::unique_ptr<MailboxSplitter> SplitCurrentMailbox(MessageTarget* notificationWindow) {
    // Closed before returning: the export takes its own exclusive open of the same file.
    CDriveHandle file(MailboxSplitter::OpenMailboxFile(SharedSettings::GetCurrentSourcePath()));
    if (!file.IsValid()) {
        return nullptr;
    }
    auto splitter = std::make_unique<MailboxSplitter>(notificationWindow);
    splitter->SplitMailbox(file.Get());
    return splitter;
}

bool SaveCheckedMailboxes(const std::vector<CFolderTree::CheckedMailbox>& mailboxes,
                          const std::string& outputRoot, const SaveWalkHooks& hooks) {
    bool allSaved = true;
    for (const CFolderTree::CheckedMailbox& mailbox : mailboxes) {
        SharedSettings::SetCurrentRelativePath(mailbox.relativePath);
        SharedSettings::SetCurrentSourcePath(mailbox.fullPath);
        const std::unique_ptr<MailboxSplitter> splitter =
            hooks.splitMailbox ? hooks.splitMailbox() : SplitCurrentMailbox(nullptr);
        const bool saved = splitter && splitter->ExportSpans(outputRoot, hooks.logWindow);
        allSaved = allSaved && saved;
        if (hooks.addLogRow) {
            hooks.addLogRow({SharedSettings::GetLastOutputFolder(), saved, mailbox.relativePath});
        }
    }
    return allSaved;
}
