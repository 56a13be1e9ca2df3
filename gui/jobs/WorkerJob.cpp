#include "gui/jobs/WorkerJob.h"

WorkerJob::WorkerJob() = default;

WorkerJob::~WorkerJob() {
    StopAndJoin();
}

void WorkerJob::Start() {
    if (m_started) {
        return;
    }
    m_started = true;
    m_worker = std::thread([this] {
        Run();
        emit finished();
    });
}

void WorkerJob::StopAndJoin() {
    if (m_worker.joinable()) {
        RequestStop();
        m_worker.join();
    }
}
