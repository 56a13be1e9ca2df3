#include "engine/mailbox/SaveWalk.h"

#include <algorithm>
#include <cerrno>

#include "engine/mailbox/MailboxSplitter.h"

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

SaveWalkResult SaveCheckedMailboxes(const std::vector<MailboxRef>& mailboxes,
                                    const std::string& outputRoot, const SaveWalkHooks& hooks) {
    SaveWalkResult result;
    const auto stopRequested = [&hooks] {
        return hooks.exportProgress != nullptr && hooks.exportProgress->StopRequested();
    };
    for (const MailboxRef& mailbox : mailboxes) {
        if (stopRequested()) {
            result.stopped = true;
            break;
        }
        errno = 0;
        const std::unique_ptr<MailboxSplitter> splitter =
            hooks.splitMailbox ? hooks.splitMailbox(mailbox)
                               : SplitMailboxFile(mailbox.path, nullptr);
        SaveLogRow row{
            outputRoot, false, mailbox.relativePath, {}, ExportOutcome::SourceUnavailable};
        if (splitter == nullptr) {
            // A hook that split on another thread leaves this thread's errno at 0.
            const int error = errno;
            row.reason =
                error != 0 ? OpenFailureText(mailbox.path, error) : "cannot open " + mailbox.path;
        } else if (stopRequested()) {
            // The split was cut short: its spans are not the whole mailbox.
            row.outcome = ExportOutcome::Stopped;
            row.reason = "Stopped by the user before its messages were saved";
        } else {
            const MailboxExportResult exported =
                splitter->ExportSpans(mailbox, outputRoot, hooks.exportProgress);
            row.success = exported.Saved();
            row.reason = exported.reason;
            row.outcome = exported.outcome;
            row.messagesWritten = exported.messagesWritten;
        }
        result.stopped = row.outcome == ExportOutcome::Stopped;
        if (hooks.addLogRow) {
            hooks.addLogRow(row);
        }
        result.rows.push_back(std::move(row));
        if (result.stopped) {
            break;
        }
    }
    return result;
}
