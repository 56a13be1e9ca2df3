#include "engine/mailbox/SaveWalk.h"

#include <algorithm>
#include <cerrno>

#include "engine/mailbox/MailboxSplitter.h"
#include "engine/mailbox/MessageFolder.h"
#include "engine/mailbox/MessageFolderExport.h"

bool SaveWalkResult::AllSaved() const {
    return std::all_of(rows.begin(), rows.end(), [](const SaveLogRow& row) { return row.success; });
}

std::unique_ptr<MailboxSplitter> SplitMailboxFile(const std::string& path, ProgressSink* progress) {
    // Closed before returning: the export takes its own exclusive open of the same file.
    FileHandle file = MailboxSplitter::OpenMailboxFile(path);
    if (!file.IsOpen()) {
        return nullptr;
    }
    auto splitter = std::make_unique<MailboxSplitter>(progress);
    splitter->SplitMailbox(file);
    return splitter;
}

namespace {

// The row of one mailbox: refused, a message folder's export, or an mbox file split and
// exported.
SaveLogRow SaveMailbox(const MailboxRef& mailbox, const std::string& outputRoot,
                       const SaveWalkHooks& hooks) {
    SaveLogRow row{outputRoot, false, mailbox.relativePath, {}, ExportOutcome::SourceUnavailable};
    row.reason = RefusedMailboxReason(mailbox.path);
    if (!row.reason.empty()) {
        return row;
    }
    const auto take = [&row](const MailboxExportResult& exported) {
        row.success = exported.Saved();
        row.reason = exported.reason;
        row.outcome = exported.outcome;
    };
    if (IsMessageFolder(mailbox.path)) {
        take(ExportMessageFolder(mailbox, outputRoot, hooks.exportProgress));
        return row;
    }
    errno = 0;
    const std::unique_ptr<MailboxSplitter> splitter =
        hooks.splitMailbox ? hooks.splitMailbox(mailbox) : SplitMailboxFile(mailbox.path, nullptr);
    if (splitter == nullptr) {
        // A hook that split on another thread leaves this thread's errno at 0.
        const int error = errno;
        row.reason =
            error != 0 ? OpenFailureText(mailbox.path, error) : "cannot open " + mailbox.path;
        return row;
    }
    take(splitter->ExportSpans(mailbox, outputRoot, hooks.exportProgress));
    return row;
}

}  // namespace

SaveWalkResult SaveCheckedMailboxes(const std::vector<MailboxRef>& mailboxes,
                                    const std::string& outputRoot, const SaveWalkHooks& hooks) {
    SaveWalkResult result;
    for (const MailboxRef& mailbox : mailboxes) {
        SaveLogRow row = SaveMailbox(mailbox, outputRoot, hooks);
        if (hooks.addLogRow) {
            hooks.addLogRow(row);
        }
        result.rows.push_back(std::move(row));
    }
    return result;
}
