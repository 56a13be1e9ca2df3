#include "engine/mailbox/SaveWalk.h"

#include <algorithm>
#include <cerrno>

#include "engine/base/NumberText.h"
#include "engine/mailbox/CutShortCheck.h"
#include "engine/mailbox/MailFolderNames.h"
#include "engine/mailbox/MailboxExport.h"
#include "engine/mailbox/MailboxSplitter.h"
#include "engine/mailbox/MboxExport.h"
#include "engine/mailbox/MessageFileWriter.h"
#include "engine/mailbox/MessageFolder.h"
#include "engine/mailbox/MessageFolderExport.h"
#include "engine/mailbox/OutputLayout.h"
#include "engine/platform/Directory.h"
#include "engine/platform/OutputFiles.h"

namespace {

// 1234567 as "1,234,567".
std::string GroupedNumber(uint64_t value) {
    std::string digits = std::to_string(value);
    for (size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, 1, ',');
    }
    return digits;
}

}  // namespace

size_t SaveWalkResult::MailboxesSaved() const {
    return static_cast<size_t>(
        std::count_if(rows.begin(), rows.end(), [](const SaveLogRow& row) { return row.success; }));
}

uint64_t SaveWalkResult::MessagesWritten() const {
    uint64_t total = 0;
    for (const SaveLogRow& row : rows) {
        total += row.messagesWritten;
    }
    return total;
}

uint64_t SaveWalkResult::DeletedWritten() const {
    uint64_t total = 0;
    for (const SaveLogRow& row : rows) {
        total += row.deletedWritten;
    }
    return total;
}

std::string SaveTotalsText(const SaveTotals& totals) {
    const bool files = totals.unit == SaveTotals::Unit::Files;
    const char* noun = files ? (totals.total == 1 ? " file" : " files")
                             : (totals.total == 1 ? " mailbox" : " mailboxes");
    std::string text =
        "Saved " + GroupedNumber(totals.saved) + " of " + GroupedNumber(totals.total) + noun;
    // A save of found files has no messages to count.
    if (files && totals.messages == 0) {
        return text;
    }
    text +=
        ", " + GroupedNumber(totals.messages) + (totals.messages == 1 ? " message" : " messages");
    if (totals.rebuilt > 0) {
        text += " (" + GroupedNumber(totals.rebuilt) + " rebuilt from the search index)";
    }
    if (totals.deleted > 0) {
        text += " (" + GroupedNumber(totals.deleted) + " deleted)";
    }
    if (totals.withWarnings > 0) {
        text += "; " + GroupedNumber(totals.withWarnings) +
                (totals.withWarnings == 1 ? " mailbox" : " mailboxes") + " with warnings";
    }
    if (totals.nothingToSave > 0) {
        text += "; " + GroupedNumber(totals.nothingToSave) +
                (totals.nothingToSave == 1 ? " folder" : " folders") + " with nothing to save";
    }
    return text;
}

std::string SaveWalkResult::TotalsText() const {
    return SaveTotalsText({SaveTotals::Unit::Mailboxes, MailboxesSaved(), rows.size(),
                           MessagesWritten(), DeletedWritten(), MailboxesWithWarnings()});
}

size_t SaveWalkResult::MailboxesWithWarnings() const {
    return static_cast<size_t>(std::count_if(rows.begin(), rows.end(), [](const SaveLogRow& row) {
        return row.success && !row.warning.empty();
    }));
}

std::string CheckSaveDestination(const std::string& destination,
                                 const std::vector<MailboxRef>& mailboxes) {
    if (destination.empty()) {
        return "no destination folder was given";
    }
    if (KindOfPath(destination) != EntryKind::Folder) {
        return "the destination " + destination + " is not an existing folder";
    }
    if (!IsWritableFolder(destination)) {
        return "the destination " + destination +
               " cannot be written to (read-only or no permission)";
    }
    if (IsFolderSharedWithOthers(destination)) {
        return SharedDestinationText(destination);
    }
    uint64_t needed = 0;
    for (const MailboxRef& mailbox : mailboxes) {
        needed += RegularFileSizeAt(mailbox.path);
    }
    uint64_t available = 0;
    if (FreeSpaceAt(destination, available) && available < needed) {
        return "the destination " + destination + " has " + FormatFileSize(available) +
               " free; the ticked mailboxes need " + FormatFileSize(needed);
    }
    return {};
}

SaveSummary SummarizeSave(const std::string& destination, const std::vector<MailboxRef>& mailboxes,
                          const std::map<std::string, uint64_t>& listedCounts) {
    SaveSummary summary;
    summary.mailboxes = mailboxes.size();
    summary.messagesKnown = true;
    for (const MailboxRef& mailbox : mailboxes) {
        summary.bytes += RegularFileSizeAt(mailbox.path);
        if (const auto listed = listedCounts.find(mailbox.path); listed != listedCounts.end()) {
            summary.messages += listed->second;
        } else {
            summary.messagesKnown = false;
        }
    }
    uint64_t available = 0;
    if (!destination.empty() && FreeSpaceAt(destination, available)) {
        summary.freeBytes = available;
    }
    summary.problem = CheckSaveDestination(destination, mailboxes);
    return summary;
}

bool SaveWalkResult::AllSaved() const {
    return std::all_of(rows.begin(), rows.end(), [](const SaveLogRow& row) { return row.success; });
}

std::unique_ptr<MailboxSplitter> SplitMailboxFile(const std::string& path, ProgressSink* progress) {
    FileHandle file = MailboxSplitter::OpenMailboxFile(path);
    if (!file.IsOpen()) {
        return nullptr;
    }
    auto splitter = std::make_unique<MailboxSplitter>(progress);
    splitter->SplitMailbox(file);
    // Kept open (and held) until the export is done: it saves the very file that was split.
    splitter->KeepSource(std::move(file));
    return splitter;
}

namespace {

// The save's output root: the one the caller holds open, or its path opened at the first
// mailbox that writes (a save whose mailboxes are all refused makes no root).
class COutputRoot {
public:
    explicit COutputRoot(const OutputFolder& held) : m_held(&held), m_path(held.Path()) {}
    explicit COutputRoot(std::string path) : m_path(std::move(path)) {}

    [[nodiscard]] const std::string& Path() const { return m_path; }
    // The open root, or null with the reason.
    const OutputFolder* Get(std::string& reason) {
        if (m_held != nullptr) {
            return m_held;
        }
        if (!m_opened.IsOpen() && !OpenOutputRoot(m_path, m_opened, reason)) {
            return nullptr;
        }
        return &m_opened;
    }

private:
    const OutputFolder* m_held = nullptr;
    OutputFolder m_opened;
    std::string m_path;
};

// "3 of 40 messages damaged" for the spans marked damaged; empty when there are none.
std::string DamagedSpansText(const std::vector<MessageSpan>& spans, const char* what) {
    const auto damaged = static_cast<uint64_t>(std::count_if(
        spans.begin(), spans.end(), [](const MessageSpan& span) { return span.damaged; }));
    if (damaged == 0) {
        return {};
    }
    return GroupedNumber(damaged) + " of " + GroupedNumber(spans.size()) +
           (spans.size() == 1 ? " message " : " messages ") + what;
}

void AppendText(std::string& text, const std::string& more) {
    if (!more.empty()) {
        text += text.empty() ? more : "; " + more;
    }
}

// The warnings of a saved mailbox file: damaged messages, and a last message cut short.
std::string SavedFileWarning(const MailboxSplitter& splitter) {
    std::string warning = DamagedSpansText(splitter.Spans(), "damaged");
    if (!splitter.Spans().empty() && splitter.Source().IsOpen()) {
        CFileReader source(splitter.Source());
        AppendText(warning, CutShortReason(source, splitter.Spans().back()));
    }
    return warning;
}

// The row of one mailbox: refused, a message folder's export, or an mbox file split and
// exported.
SaveLogRow SaveMailbox(const MailboxRef& mailbox, COutputRoot& outputRoot,
                       const SaveWalkHooks& hooks, SaveFormat format) {
    const auto stopRequested = [&hooks] {
        return hooks.exportProgress != nullptr && hooks.exportProgress->StopRequested();
    };
    SaveLogRow row;
    row.outputFolder = outputRoot.Path();
    row.mailbox = mailbox.relativePath;
    if (!mailbox.unreadableReason.empty()) {
        row.reason = mailbox.unreadableReason;  // a folder whose mailboxes could not be listed
        return row;
    }
    row.reason = RefusedMailboxReason(mailbox.path);
    if (!row.reason.empty()) {
        return row;
    }
    const auto take = [&row, &mailbox](const MailboxExportResult& exported) {
        row.success = exported.Saved();
        row.reason = exported.Saved() ? exported.note : exported.reason;
        if (row.success) {
            // What a leftover is, so that the log tells it from the folder it copies.
            AppendText(row.reason, CandidateNote(CandidateOfPath(mailbox.relativePath)));
        }
        row.outcome = exported.outcome;
        row.mailboxFolder = exported.mailboxFolder;
        row.messagesWritten = exported.messagesWritten;
        row.deletedWritten = exported.deletedWritten;
    };
    const auto rootFailed = [&row](std::string reason) {
        row.outcome = ExportOutcome::FolderUnavailable;
        row.reason = std::move(reason);
        return row;
    };
    if (IsMessageFolder(mailbox.path)) {
        // Its message files laid end to end are spans like a mailbox's, each without a
        // separator line of its own.
        MessageFolderReader files;
        MailboxExportResult exported;
        if (!files.Load(mailbox.path, exported.reason)) {
            exported.outcome = ExportOutcome::SourceUnavailable;
            take(exported);
            return row;
        }
        std::string reason;
        const OutputFolder* root = outputRoot.Get(reason);
        if (root == nullptr) {
            return rootFailed(reason);
        }
        DiskMessageFileWriter writer;
        if (format == SaveFormat::EmlFiles) {
            take(ExportMessageFolder(files, mailbox, *root, hooks.exportProgress, writer));
            if (row.success) {
                row.warning =
                    DamagedSpansText(files.Spans(), "possibly incomplete (found in tmp/)");
            }
            return row;
        }
        MailboxSplitter spans(nullptr);
        for (const MessageSpan& span : files.Spans()) {
            spans.AppendSpan(span);
        }
        exported = ExportMbox(spans, files, mailbox, *root, hooks.exportProgress, writer);
        for (const std::string& failure : files.Failures()) {
            exported.reason += exported.reason.empty() ? failure : "; " + failure;
        }
        take(exported);
        if (row.success) {
            row.warning = DamagedSpansText(files.Spans(), "possibly incomplete (found in tmp/)");
        }
        return row;
    }
    // A FIFO or a device is reported, never opened: opening a FIFO waits for a writer.
    if (KindOfPath(mailbox.path) != EntryKind::File) {
        row.reason = PathExistsNoFollow(mailbox.path)
                         ? OpenFailureText(mailbox.path, kNotRegularFileError)
                         : OpenFailureText(mailbox.path, ENOENT);
        return row;
    }
    if (format == SaveFormat::EmlFiles && !hooks.splitMailbox) {
        // Split and written in one pass, so the mailbox is read once.
        if (hooks.startStep) {
            hooks.startStep(mailbox, SaveStep::SplitAndExport);
        }
        FileHandle file = MailboxSplitter::OpenMailboxFile(mailbox.path);
        if (!file.IsOpen()) {
            row.reason = OpenFailureText(mailbox.path, errno);
            return row;
        }
        std::string reason;
        const OutputFolder* root = outputRoot.Get(reason);
        if (root == nullptr) {
            return rootFailed(reason);
        }
        MailboxSplitter splitter(hooks.exportProgress);
        // Held until the save is done: nothing can replace the file read.
        splitter.KeepSource(std::move(file));
        take(SplitAndExportEml(splitter, splitter.Source(), mailbox, *root, hooks.exportProgress));
        if (row.success) {
            row.warning = SavedFileWarning(splitter);
        }
        return row;
    }
    if (!hooks.splitMailbox && hooks.startStep) {
        hooks.startStep(mailbox, SaveStep::Split);
    }
    errno = 0;
    const std::unique_ptr<MailboxSplitter> splitter =
        hooks.splitMailbox ? hooks.splitMailbox(mailbox)
                           : SplitMailboxFile(mailbox.path, hooks.exportProgress);
    if (splitter == nullptr) {
        // A hook that split on another thread leaves this thread's errno at 0.
        const int error = errno;
        row.reason =
            error != 0 ? OpenFailureText(mailbox.path, error) : "cannot open " + mailbox.path;
        return row;
    }
    if (!splitter->SplitError().empty()) {
        row.reason = splitter->SplitError();  // its spans are not the whole mailbox
        return row;
    }
    if (stopRequested()) {
        // The split was cut short: its spans are not the whole mailbox.
        row.outcome = ExportOutcome::Stopped;
        row.reason = "Stopped by the user before its messages were saved";
        return row;
    }
    std::string reason;
    const OutputFolder* root = outputRoot.Get(reason);
    if (root == nullptr) {
        return rootFailed(reason);
    }
    if (hooks.startStep) {
        hooks.startStep(mailbox, SaveStep::Export);
    }
    // Both read through the handle the mailbox was split with, when the splitter kept it: the
    // mailbox stays held from split to save.
    take(format == SaveFormat::Mbox ? ExportMbox(*splitter, mailbox, *root, hooks.exportProgress)
                                    : ExportEml(*splitter, mailbox, *root, hooks.exportProgress));
    if (row.success) {
        row.warning = SavedFileWarning(*splitter);
    }
    return row;
}

SaveWalkResult SaveAll(const std::vector<MailboxRef>& mailboxes, COutputRoot& root,
                       const SaveWalkHooks& hooks, SaveFormat format) {
    SaveWalkResult result;
    const auto stopRequested = [&hooks] {
        return hooks.exportProgress != nullptr && hooks.exportProgress->StopRequested();
    };
    for (const MailboxRef& mailbox : mailboxes) {
        if (stopRequested()) {
            result.stopped = true;
            break;
        }
        SaveLogRow row = SaveMailbox(mailbox, root, hooks, format);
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

}  // namespace

SaveWalkResult SaveCheckedMailboxes(const std::vector<MailboxRef>& mailboxes,
                                    const std::string& outputRoot, const SaveWalkHooks& hooks,
                                    SaveFormat format) {
    COutputRoot root(outputRoot);
    return SaveAll(mailboxes, root, hooks, format);
}

SaveWalkResult SaveCheckedMailboxes(const std::vector<MailboxRef>& mailboxes,
                                    const OutputFolder& outputRoot, const SaveWalkHooks& hooks,
                                    SaveFormat format) {
    COutputRoot root(outputRoot);
    return SaveAll(mailboxes, root, hooks, format);
}
