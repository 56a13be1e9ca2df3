#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Sinks.h"
#include "engine/profiles/CMailboxSearch.h"
#include "gui/jobs/WorkerJob.h"

// What one run of the file search looks for: the drive (a root folder) and the pattern.
struct SearchRequest {
    std::string root;
    std::string pattern;
};

// The search dialog's walk on a worker: hitsReady when rows came in (take them with TakeHits),
// folderChanged when the walk entered another folder (TakeFolder). Stops on RequestStop.
class SearchJob final : public WorkerJob, private SearchSink {
    Q_OBJECT

public:
    // Walks request.root for request.pattern, reporting to sink (test seam).
    using Runner = std::function<void(const SearchRequest& request, SearchSink& sink)>;

    explicit SearchJob(SearchRequest request, Runner runner = EngineRunner());
    ~SearchJob() override;

    // The engine's walk over the drive.
    [[nodiscard]] static Runner EngineRunner();
    // Reports the matches directly in folder to sink, on the calling thread, without walking.
    static void ListMatches(const std::string& folder, const std::string& pattern,
                            SearchSink& sink);

    // GUI thread: the rows found since the last call, and the folder walked last (empty when
    // it has not changed since the last call).
    [[nodiscard]] std::vector<FindHit> TakeHits() { return m_hits.Take(); }
    [[nodiscard]] std::string TakeFolder() { return m_folder.Take().value_or(std::string()); }

    // The same flag as RequestStop raises, for the engine that polls it.
    [[nodiscard]] bool StopRequested() const override { return WorkerJob::StopRequested(); }

signals:
    void hitsReady();
    void folderChanged();

protected:
    void Run() override;

private:
    void OnFolder(const std::string& folder) override;
    void OnHit(const FindHit& hit) override;

    const SearchRequest m_request;
    const Runner m_runner;
    ReportBatch<FindHit> m_hits;
    LatestReport<std::string> m_folder;
};
