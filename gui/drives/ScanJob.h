#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Sinks.h"
#include "engine/drives/CDriveScanEngine.h"
#include "engine/drives/FoundFile.h"
#include "gui/jobs/WorkerJob.h"

// The found-files page's scan of one drive on a worker: hitsReady when hits came in (take
// copies with TakeHits, in found order), progressChanged when the percent read moved
// (TakeProgress). Stops on RequestStop. The scan's own list of hits stays on the worker: the
// page builds its list from the copies, so it never reads what the scan is still appending to.
class ScanJob final : public WorkerJob, private ScanSink {
    Q_OBJECT

public:
    // Scans request's drive, reporting to sink; false when the scan could not run, errno in
    // errorCode (test seam).
    using Runner = std::function<bool(const ScanRequest& request, ScanSink& sink, int* errorCode)>;

    explicit ScanJob(ScanRequest request, Runner runner = EngineRunner());
    ~ScanJob() override;

    // The engine's scan, into a found-file list of the worker's own.
    [[nodiscard]] static Runner EngineRunner();

    // GUI thread.
    [[nodiscard]] std::vector<FoundFile> TakeHits() { return m_hits.Take(); }
    [[nodiscard]] std::optional<int> TakeProgress() { return m_progress.Take(); }

    // The same flag as RequestStop raises, for the engine that polls it.
    [[nodiscard]] bool StopRequested() const override { return WorkerJob::StopRequested(); }

signals:
    void hitsReady();
    void progressChanged();

protected:
    void Run() override;

private:
    void OnProgress(int percent) override;
    void OnFound(const FoundFile& hit) override;

    const ScanRequest m_request;
    const Runner m_runner;
    ReportBatch<FoundFile> m_hits;
    LatestReport<int> m_progress;
};
