#include "gui/recovery/SaveJob.h"

#include "engine/mailbox/MailboxSplitter.h"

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
    const size_t count = m_request.mailboxes.size();
    size_t index = 0;
    SaveWalkHooks hooks;
    hooks.splitMailbox = [this, &index, count](const MailboxRef& mailbox) {
        SetCurrentItem(mailbox.relativePath, index++, count);
        m_exporting = false;
        std::unique_ptr<MailboxSplitter> splitter = SplitMailboxFile(mailbox.path, this);
        m_exporting = true;
        return splitter;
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

void SaveJob::OnProgress(int percent) {
    m_current.percent = percent;
    // Each mailbox counts as two equal steps (split, export): the share done so far, spread
    // over the time taken, gives the time left.
    if (m_current.count > 0) {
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
