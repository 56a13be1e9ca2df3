#include "gui/drives/ScanJob.h"

#include "engine/drives/CDriveScanEngine.h"
#include "gui/drives/DriveRecoveryState.h"

ScanJob::ScanJob(std::string driveName, Runner runner)
    : m_driveName(std::move(driveName)), m_runner(std::move(runner)) {}

ScanJob::~ScanJob() {
    StopAndJoin();
}

ScanJob::Runner ScanJob::EngineRunner() {
    return [](const std::string& driveName, ScanSink& sink, int* errorCode) {
        CDriveScanEngine engine;
        return engine.Scan({driveName, DriveRecoveryState::GetSelectedDriveSize()},
                           DriveRecoveryState::FoundFileList(), &sink, errorCode);
    };
}

void ScanJob::Run() {
    int errorCode = 0;  // a scan that cannot start shows an empty list, without a message
    if (m_runner) {
        m_runner(m_driveName, *this, &errorCode);
    }
}

void ScanJob::OnProgress(int percent) {
    if (m_progress.Set(percent)) {
        emit progressChanged();
    }
}

void ScanJob::OnFound(const FoundFile& hit) {
    if (m_hits.Add(hit)) {
        emit hitsReady();
    }
}
