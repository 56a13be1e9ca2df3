#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "gui/find/SearchJob.h"

namespace {

FindHit Hit(int n) {
    return {"Inbox" + std::to_string(n), "", "/drive/Inbox" + std::to_string(n)};
}

// The worker never waits for the GUI: a run of a thousand rows ends while the GUI thread serves
// no event at all, and the rows then arrive in order in one queued call, before finished.
TEST(WorkerJob, ReportsAreQueuedCoalescedAndArriveBeforeFinished) {
    std::promise<void> runEnded;
    SearchJob job({"/drive", "Inbox*.*"}, [&runEnded](const SearchRequest&, SearchSink& sink) {
        for (int n = 0; n < 1000; ++n) {
            sink.OnHit(Hit(n));
        }
        sink.OnFolder("/drive/a");
        sink.OnFolder("/drive/b");
        runEnded.set_value();
    });
    int batches = 0;
    std::vector<FindHit> rows;
    std::vector<std::string> events;
    QObject::connect(&job, &SearchJob::hitsReady, &job, [&] {
        ++batches;
        for (FindHit& hit : job.TakeHits()) {
            rows.push_back(std::move(hit));
        }
        events.push_back("rows");
    });
    QObject::connect(&job, &SearchJob::folderChanged, &job,
                     [&] { events.push_back("folder " + job.TakeFolder()); });
    QObject::connect(&job, &SearchJob::finished, &job, [&] { events.push_back("finished"); });
    job.Start();
    ASSERT_EQ(runEnded.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !events.empty() && events.back() == "finished"; }));
    EXPECT_EQ(batches, 1);
    ASSERT_EQ(rows.size(), 1000U);
    EXPECT_EQ(rows.front().path, "/drive/Inbox0");
    EXPECT_EQ(rows.back().path, "/drive/Inbox999");
    EXPECT_EQ(events, (std::vector<std::string>{"rows", "folder /drive/b", "finished"}))
        << "only the newest folder is shown";
}

// A job destroyed while it runs is asked to stop and joined, without serving any event.
TEST(WorkerJob, DestroyingARunningJobStopsAndJoinsIt) {
    std::atomic<bool> started = false;
    std::atomic<bool> sawStop = false;
    auto job =
        std::make_unique<SearchJob>(SearchRequest{}, [&](const SearchRequest&, SearchSink& sink) {
            started = true;
            while (!sink.StopRequested()) {
                sink.OnFolder("/drive");
            }
            sawStop = true;
        });
    job->Start();
    while (!started) {
        std::this_thread::yield();
    }
    job.reset();
    EXPECT_TRUE(sawStop);
}

TEST(WorkerJob, RequestStopEndsTheRunAndFinishedStillArrives) {
    SearchJob job({}, [](const SearchRequest&, SearchSink& sink) {
        while (!sink.StopRequested()) {
            std::this_thread::yield();
        }
    });
    bool finished = false;
    QObject::connect(&job, &SearchJob::finished, &job, [&finished] { finished = true; });
    job.Start();
    job.RequestStop();
    EXPECT_TRUE(QTest::qWaitFor([&finished] { return finished; }));
}

}  // namespace
