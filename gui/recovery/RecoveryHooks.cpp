#include "gui/recovery/RecoveryHooks.h"

#include <array>
#include <mutex>

#include "engine/mailbox/MailboxSplitter.h"
#include "gui/controls/WindowProgressSink.h"
#include "gui/shell/SharedSettings.h"

namespace {

std::mutex g_lock;
std::array<SourceTabFactory, 2> g_tabFactories;
SaveCheckedHandler g_saveChecked;

}  // namespace

void SetSourceTabFactory(int index, SourceTabFactory factory) {
    std::lock_guard guard(g_lock);
    if (index >= 0 && static_cast<size_t>(index) < g_tabFactories.size()) {
        g_tabFactories[static_cast<size_t>(index)] = std::move(factory);
    }
}

SourceTabFactory GetSourceTabFactory(int index) {
    std::lock_guard guard(g_lock);
    if (index < 0 || static_cast<size_t>(index) >= g_tabFactories.size()) {
        return {};
    }
    return g_tabFactories[static_cast<size_t>(index)];
}

void SetSaveCheckedHandler(SaveCheckedHandler handler) {
    std::lock_guard guard(g_lock);
    g_saveChecked = std::move(handler);
}

bool RunSaveChecked(SaveLogWindow& log) {
    SaveCheckedHandler handler;
    {
        std::lock_guard guard(g_lock);
        handler = g_saveChecked;
    }
    return handler ? handler(log) : false;
}

bool SaveMailboxesWithLog(
    const std::vector<MailboxRef>& mailboxes, const std::string& outputRoot, SaveLogWindow& log,
    const std::function<std::unique_ptr<MailboxSplitter>(const MailboxRef&)>& splitMailbox) {
    WindowProgressSink progress(log.ProgressTarget());
    SaveWalkHooks hooks;
    hooks.splitMailbox = [&splitMailbox](const MailboxRef& mailbox) {
        // The progress dialog and the list read the mailbox being saved from here.
        SharedSettings::SetCurrentRelativePath(mailbox.relativePath);
        SharedSettings::SetCurrentSourcePath(mailbox.path);
        return splitMailbox ? splitMailbox(mailbox) : SplitMailboxFile(mailbox.path, nullptr);
    };
    hooks.exportProgress = &progress;
    hooks.addLogRow = [&log](const SaveLogRow& row) {
        if (row.outcome != ExportOutcome::SourceUnavailable) {
            SharedSettings::SetLastOutputFolder(row.outputFolder);
        }
        log.AddLogRow(row.outputFolder, row.success);
    };
    return SaveCheckedMailboxes(mailboxes, outputRoot, hooks).AllSaved();
}
