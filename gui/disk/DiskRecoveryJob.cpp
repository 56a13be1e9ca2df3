#include "gui/disk/DiskRecoveryJob.h"

#include <utility>

#include "engine/disk/DiskExport.h"

DiskRecoveryJob::DiskRecoveryJob(DiskJobRequest request) : m_request(std::move(request)) {}

DiskRecoveryJob::~DiskRecoveryJob() {
    // The copies would go on after a single stop; nobody waits for them now.
    StopEverything();
    StopAndJoin();
}

void DiskRecoveryJob::Stop() {
    m_stops.fetch_add(1, std::memory_order_relaxed);
    RequestStop();
}

void DiskRecoveryJob::StopEverything() {
    m_stopEverything.store(true, std::memory_order_relaxed);
    RequestStop();
}

bool DiskRecoveryJob::StopRequested() const {
    if (m_stopEverything.load(std::memory_order_relaxed)) {
        return true;
    }
    // The copies stop on a stop asked for after the reading ended.
    const int needed = m_copying.load(std::memory_order_relaxed)
                           ? m_stopsBeforeCopy.load(std::memory_order_relaxed) + 1
                           : 1;
    return m_stops.load(std::memory_order_relaxed) >= needed;
}

void DiskRecoveryJob::OnDiskProgress(const DiskProgress& progress) {
    if (m_progress.Set({progress, false, 0})) {
        emit progressChanged();
    }
}

void DiskRecoveryJob::OnProgress(int percent) {
    // While the disk is read, OnDiskProgress carries the same percent with more.
    if (m_copying.load(std::memory_order_relaxed) && m_progress.Set({{}, true, percent})) {
        emit progressChanged();
    }
}

void DiskRecoveryJob::Run() {
    // A work folder the findings could not be copied to is refused before the disk is read,
    // not after an hour of reading; a source that cannot be opened keeps its own reason.
    if (std::string problem = FolderOnSourceProblem(m_request.source, m_request.workFolder,
                                                    "the private work folder for the list");
        !problem.empty()) {
        std::string error;
        m_workFolderRefused = OpenDiskSource(m_request.source, error) != nullptr;
        m_error = m_workFolderRefused ? problem : error;
        return;
    }
    DiskRequest request;
    request.source = m_request.source;
    DiskSession session = RunDiskRecovery(request, *this);
    if (session.source == nullptr) {
        m_error = session.error;
        return;
    }
    const DiskRecoveryResult& found = session.result;
    m_readingStopped = found.outcome == DiskRecoveryResult::Outcome::Stopped;
    m_foundFiles = found.files.size();
    m_duplicates = found.duplicatesDropped;
    for (const ByteRange& range : found.unreadable) {
        m_unreadableBytes += range.length;
    }
    m_stopsBeforeCopy.store(m_stops.load(std::memory_order_relaxed), std::memory_order_relaxed);
    m_copying.store(true, std::memory_order_relaxed);
    m_laid =
        WriteDiskWorkFolder(*session.source, found, {m_request.source, m_request.workFolder}, this);
    m_error = m_laid.error;
}
