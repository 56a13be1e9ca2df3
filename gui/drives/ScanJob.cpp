#include "gui/drives/ScanJob.h"

#include "engine/drives/CFoundFileList.h"

ScanJob::ScanJob(ScanRequest request, Runner runner)
    : m_request(std::move(request)), m_runner(std::move(runner)) {}

ScanJob::~ScanJob() {
    StopAndJoin();
}

ScanJob::Runner ScanJob::EngineRunner() {
    return [](const ScanRequest& request, ScanSink& sink, int* errorCode) {
        CFoundFileList found;
        CDriveScanEngine engine;
        return engine.Scan(request, found, &sink, errorCode);
    };
}

void ScanJob::Run() {
    int errorCode = 0;  // a scan that cannot start shows an empty list, without a message
    if (m_runner) {
        m_runner(m_request, *this, &errorCode);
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
