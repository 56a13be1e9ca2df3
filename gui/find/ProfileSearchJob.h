#pragma once

#include "engine/base/Sinks.h"
#include "engine/profiles/ProfileSearch.h"
#include "gui/jobs/WorkerJob.h"

// The Profiles tab's "Look in…" search on a worker: progressChanged when the share done moved
// (take it with TakeProgress); after finished, TakeResult holds what was found. Stops on
// RequestStop, keeping the profiles found until then.
class ProfileSearchJob final : public WorkerJob, private ProgressSink {
    Q_OBJECT

public:
    explicit ProfileSearchJob(ProfileSearchRequest request);
    ~ProfileSearchJob() override;

    // GUI thread: the newest percentage since the last call, or -1 when it has not moved.
    [[nodiscard]] int TakeProgress() { return m_progress.Take().value_or(-1); }
    // GUI thread, once finished has been emitted.
    [[nodiscard]] ProfileSearchResult TakeResult() { return std::move(m_result); }

    [[nodiscard]] bool StopRequested() const override { return WorkerJob::StopRequested(); }

signals:
    void progressChanged();

protected:
    void Run() override;

private:
    void OnProgress(int percent) override;

    const ProfileSearchRequest m_request;
    LatestReport<int> m_progress;
    // Written by Run only; read after finished, which is emitted once Run has returned.
    ProfileSearchResult m_result;
};
