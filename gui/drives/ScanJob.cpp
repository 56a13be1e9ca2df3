#include "gui/drives/ScanJob.h"

#include "gui/controls/MessageTarget.h"
#include "gui/controls/WindowMessages.h"
#include "engine/drives/CDriveScanEngine.h"
#include "gui/drives/DriveRecoveryState.h"

namespace {

// Hands the scan's reports on to a sink, and a stop the sink asks for on to the scan.
class CScanRelay final : public MessageTarget {
public:
    explicit CScanRelay(ScanSink& sink) : m_sink(sink) {}

    intptr_t Send(int code, uintptr_t wParam, intptr_t lParam) override {
        if (code == WM_APP_FILE_FOUND && lParam != 0) {
            m_sink.OnFound(*reinterpret_cast<const FoundFile*>(lParam));
        } else if (code == WM_APP_SCAN_PROGRESS) {
            m_sink.OnProgress(static_cast<int>(wParam));
        }
        if (m_sink.StopRequested()) {
            DriveRecoveryState::SetScanStopRequested(true);
        }
        return 1;
    }

private:
    ScanSink& m_sink;
};

}  // namespace

ScanJob::ScanJob(std::string driveName, Runner runner)
    : m_driveName(std::move(driveName)), m_runner(std::move(runner)) {}

ScanJob::~ScanJob() {
    StopAndJoin();
}

ScanJob::Runner ScanJob::EngineRunner() {
    return [](const std::string& driveName, ScanSink& sink, int* errorCode) {
        CScanRelay relay(sink);
        CDriveScanEngine engine;
        return engine.Scan(&relay, driveName, errorCode);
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
