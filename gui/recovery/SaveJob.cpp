#include "gui/recovery/SaveJob.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "engine/indexes/LostMessages.h"
#include "engine/indexes/ProfileSearchIndex.h"
#include "engine/indexes/RebuiltMessage.h"

namespace {

// The bytes a mailbox's save writes: its file, or the files of a one-file-per-message folder.
uint64_t MailboxBytes(const std::string& path) {
    const QString name = QFile::decodeName(QByteArray::fromStdString(path));
    const QFileInfo info(name);
    if (info.isFile()) {
        return static_cast<uint64_t>(info.size());
    }
    uint64_t bytes = 0;
    if (info.isDir()) {
        QDirIterator files(name, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            bytes += static_cast<uint64_t>(files.nextFileInfo().size());
        }
    }
    return bytes;
}

}  // namespace

SaveJob::SaveJob(SaveRequest request) : m_request(std::move(request)) {}

SaveJob::SaveJob(Work work) : m_work(std::move(work)) {}

SaveJob::~SaveJob() {
    StopAndJoin();
}

void SaveJob::Run() {
    m_clock.start();
    if (m_work) {
        m_work(*this);
        m_stopped = WorkerJob::StopRequested();
        return;
    }
    SaveMailboxes();
}

void SaveJob::SaveMailboxes() {
    const size_t count = m_request.mailboxes.size() + m_request.indexOnly.size();
    for (const MailboxRef& mailbox : m_request.mailboxes) {
        m_totalBytes += MailboxBytes(mailbox.path);
    }
    size_t index = 0;
    SaveWalkHooks hooks;
    hooks.startStep = [this, &index, count](const MailboxRef& mailbox, SaveStep step) {
        if (step != SaveStep::Export) {  // the next mailbox
            m_bytesBefore += m_currentBytes;
            m_currentBytes = MailboxBytes(mailbox.path);
            SetCurrentItem(mailbox.relativePath, index++, count);
        }
        // A split alone reads without writing; in one pass the percent read is the percent saved.
        m_exporting = step != SaveStep::Split;
    };
    hooks.exportProgress = this;
    hooks.addLogRow = [this](const SaveLogRow& row) {
        AddRow({row.mailbox, row.outputFolder, row.success, row.reason, row.messagesWritten,
                row.outcome != ExportOutcome::SourceUnavailable, row.mailboxFolder,
                row.outcome == ExportOutcome::Stopped, row.deletedWritten,
                row.success && !row.warning.empty()});
    };
    m_stopped =
        SaveCheckedMailboxes(m_request.mailboxes, m_request.outputRoot, hooks, m_request.format)
            .stopped;
    if (m_request.withRebuilt && !m_stopped) {
        SaveRebuilt();
    }
    if (!m_stopped) {
        SaveIndexOnly();
    }
}

void SaveJob::SaveRebuilt() {
    if (!SearchDatabaseAvailable()) {
        return;
    }
    for (const MailboxRef& mailbox : m_request.mailboxes) {
        if (StopRequested()) {
            m_stopped = true;
            return;
        }
        if (mailbox.unreadableReason.empty()) {
            SetCurrentItem(mailbox.relativePath, 0, 0);
            SaveRebuiltOf(mailbox, false);
        }
    }
}

void SaveJob::SaveIndexOnly() {
    size_t index = m_request.mailboxes.size();
    const size_t count = index + m_request.indexOnly.size();
    for (const IndexOnlyMailboxRef& folder : m_request.indexOnly) {
        if (StopRequested()) {
            m_stopped = true;
            return;
        }
        SetCurrentItem(folder.mailbox.relativePath, index++, count);
        // A folder the search database does not hold (or a build without SQLite) has only the
        // rows of its .msf: what they describe is gone, and saying so is not a failure.
        if (SearchDatabaseAvailable() && SaveRebuiltOf(folder.mailbox, true)) {
            continue;
        }
        SaveLogEntry row;
        row.item = folder.mailbox.relativePath;
        row.outputFolder = m_request.outputRoot;
        row.success = true;
        row.indexOnly = true;
        row.nothingToSave = true;
        row.reason = kNothingToSaveReason;
        AddRow(std::move(row));
    }
}

bool SaveJob::SaveRebuiltOf(const MailboxRef& mailbox, bool indexOnly) {
    std::string databasePath;
    std::string folder;
    if (!FindSearchDatabaseFor(mailbox.path, databasePath, folder)) {
        return false;
    }
    ProfileSearchIndex& search = m_databases.try_emplace(databasePath, databasePath).first->second;
    SaveLogEntry row;
    row.item = mailbox.relativePath;
    row.outputFolder = m_request.outputRoot;
    row.rebuilt = true;
    row.indexOnly = indexOnly;
    // A folder with nothing but what the search database holds fails in words when it cannot
    // be read; a mailbox saved already only misses its extras.
    if (!search.Keys().ok) {
        if (indexOnly) {
            row.reason =
                "cannot rebuild its messages from the search index: " + search.Keys().reason;
            AddRow(std::move(row));
        }
        return indexOnly;
    }
    if (search.MessagesIn(folder).empty()) {
        return false;  // nothing of this folder was indexed, so nothing can be rebuilt
    }
    FolderLosses losses;
    std::string reason;
    if (!ReadFolderLosses(mailbox.path, &search, folder, losses, reason)) {
        // A mailbox's own row already says why it could not be read.
        if (indexOnly) {
            row.reason = reason;
            AddRow(std::move(row));
        }
        return indexOnly;
    }
    if (losses.rebuilt.empty()) {
        if (indexOnly && !losses.searchProblem.empty()) {
            row.reason =
                "cannot rebuild its messages from the search index: " + losses.searchProblem;
            AddRow(std::move(row));
            return true;
        }
        return false;
    }
    const RebuiltSaveResult saved =
        SaveRebuiltMessages(losses.rebuilt, folder, m_request.outputRoot);
    row.output = saved.folder;
    row.success = saved.ok;
    row.outputReached = !saved.folder.empty();
    row.messages = saved.written;
    row.reason = saved.ok ? std::to_string(saved.written) +
                                (saved.written == 1 ? " message " : " messages ") +
                                std::string(kRebuiltNote)
                          : saved.reason;
    AddRow(std::move(row));
    return true;
}

void SaveJob::AddRow(SaveLogEntry entry) {
    if (m_rows.Add(std::move(entry))) {
        emit rowsReady();
    }
}

std::vector<SaveLogEntry> SaveJob::TakeRows() {
    return m_rows.Take();
}

void SaveJob::SetCurrentItem(std::string item, size_t index, size_t count) {
    m_current.item = std::move(item);
    m_current.index = index;
    m_current.count = count;
    m_exporting = false;
    OnProgress(0);
}

int64_t SaveJob::MsecsLeft(uint64_t doneBytes, uint64_t totalBytes, int64_t elapsedMsecs) {
    if (totalBytes == 0 || doneBytes * 100 < totalBytes) {
        return -1;
    }
    const double done = static_cast<double>(std::min(doneBytes, totalBytes));
    return static_cast<int64_t>(static_cast<double>(elapsedMsecs) *
                                (static_cast<double>(totalBytes) - done) / done);
}

void SaveJob::OnProgress(int percent) {
    m_current.percent = percent;
    if (m_totalBytes > 0) {
        // The bytes written so far against those of every ticked mailbox: one big mailbox after
        // many small ones is most of the work, however few mailboxes it is.
        const uint64_t written =
            m_bytesBefore + (m_exporting
                                 ? static_cast<uint64_t>(static_cast<double>(m_currentBytes) *
                                                         std::clamp(percent, 0, 100) / 100.0)
                                 : 0);
        m_current.msecsLeft = MsecsLeft(written, m_totalBytes, m_clock.elapsed());
    } else if (m_current.count > 0) {
        // Work that names no sizes (files found on a drive) counts items, each as two equal
        // steps (split, export).
        const double step = (m_exporting ? 50.0 : 0.0) + percent / 2.0;
        const double done = (static_cast<double>(m_current.index) + step / 100.0) /
                            static_cast<double>(m_current.count);
        const auto elapsed = static_cast<double>(m_clock.elapsed());
        m_current.msecsLeft =
            done > 0.01 ? static_cast<int64_t>(elapsed * (1.0 - done) / done) : -1;
    }
    if (m_progress.Set(m_current)) {
        emit progressChanged();
    }
}
