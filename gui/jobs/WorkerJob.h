#pragma once

#include <QObject>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

// One piece of long work that a dialog runs on a worker thread.
//
// A job takes its inputs as one value when it is made (the subclass's constructor) and runs Run
// on a worker of its own once Start is called. It reports through its own signals, emitted on
// the worker: the job lives on the GUI thread, so they reach GUI receivers queued and the
// worker never waits for the GUI. Where reports are many, the subclass gathers them in a
// ReportBatch or a LatestReport and signals only when the GUI has taken what came before, so
// that one queued call carries everything since the GUI last looked. RequestStop raises an
// atomic flag that Run polls.
//
// finished is the job's last signal, emitted once Run has returned: every report reaches a
// receiver before it. The dialog closes on it and destroys the job, which joins the worker.
// Destroying a job that still runs asks it to stop and joins it; since no report blocks, this
// cannot wait on the GUI. Subclasses are final and call StopAndJoin first in their destructor,
// as Run uses their members.
//
// Connect with a receiver on the GUI thread (the dialog) as context: a functor connected
// without one would run on the worker.
//
// Threads: construct, Start, RequestStop and destroy on the GUI thread; Run on the worker.
class WorkerJob : public QObject {
    Q_OBJECT

public:
    WorkerJob();
    ~WorkerJob() override;
    WorkerJob(const WorkerJob&) = delete;
    WorkerJob& operator=(const WorkerJob&) = delete;

    // Starts the worker; a job runs once.
    void Start();
    // Any thread: Run ends at its next check and keeps what it has done so far.
    void RequestStop() { m_stop.store(true, std::memory_order_relaxed); }
    [[nodiscard]] bool StopRequested() const { return m_stop.load(std::memory_order_relaxed); }

signals:
    void finished();

protected:
    // The work, on the worker thread.
    virtual void Run() = 0;
    void StopAndJoin();

private:
    std::atomic<bool> m_stop{false};
    bool m_started = false;
    std::thread m_worker;
};

// Reports gathered on the worker and taken whole on the GUI thread, in order.
template <typename T>
class ReportBatch {
public:
    // Worker: true when the batch was empty, i.e. the GUI has to be told that there is more.
    [[nodiscard]] bool Add(T item) {
        std::lock_guard guard(m_lock);
        m_items.push_back(std::move(item));
        return m_items.size() == 1;
    }
    // GUI: everything added since the last Take.
    [[nodiscard]] std::vector<T> Take() {
        std::lock_guard guard(m_lock);
        return std::exchange(m_items, {});
    }

private:
    std::mutex m_lock;
    std::vector<T> m_items;
};

// A report of which only the newest value matters (a percentage, the folder being walked).
template <typename T>
class LatestReport {
public:
    // Worker: true when the GUI has taken the previous value, i.e. it has to be told again.
    [[nodiscard]] bool Set(T value) {
        std::lock_guard guard(m_lock);
        const bool tell = !m_value.has_value();
        m_value = std::move(value);
        return tell;
    }
    // GUI: the newest value since the last Take, if any.
    [[nodiscard]] std::optional<T> Take() {
        std::lock_guard guard(m_lock);
        return std::exchange(m_value, std::nullopt);
    }

private:
    std::mutex m_lock;
    std::optional<T> m_value;
};
