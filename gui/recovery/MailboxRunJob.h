#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Sinks.h"
#include "gui/jobs/WorkerJob.h"
#include "gui/recovery/CMessageListModel.h"

class MailboxSplitter;

// How a run over one mailbox ended.
enum class MailboxRunOutcome {
    NoMailbox,   // no path: nothing was opened
    CannotOpen,  // the mailbox could not be opened for the split
    InUse,       // split, but it could not be opened again for the list
    Listed,      // split and listed (also after a stop, with the messages found so far)
};

// One run over a mailbox on a worker: splits it, then lists its messages. Reports the split's
// percent (progressChanged, TakeProgress), the start of the listing (listingStarted) and the
// rows in batches (rowsReady, TakeRows). RequestStop ends the split early (the messages found
// so far are listed) or, once the listing has begun, the listing; StopListing ends the listing
// after a stopped split. A stopped listing ends between two messages and keeps the rows listed
// so far. Once finished: Outcome and TakeSplitter.
class MailboxRunJob final : public WorkerJob, private ProgressSink {
    Q_OBJECT

public:
    // Opens and splits the mailbox at path, reporting to progress; null when it cannot be
    // opened (test seam).
    using SplitRunner = std::function<std::unique_ptr<MailboxSplitter>(const std::string& path,
                                                                       ProgressSink& progress)>;
    // Rows are handed over after this many rows or this many milliseconds: often enough for
    // the list to grow visibly, seldom enough that the GUI does not spend the listing
    // repainting it.
    static constexpr size_t kBatchRows = 10000;
    static constexpr int kBatchMilliseconds = 100;

    explicit MailboxRunJob(std::string path);
    ~MailboxRunJob() override;

    // Process-wide; an empty runner restores the engine's split.
    static void SetSplitRunner(SplitRunner runner);
    [[nodiscard]] static SplitRunner EngineSplit();
    // Lists the spans of splitter from the mailbox at path, handing rows to addRows in
    // batches, until every span is listed or stopRequested says so (checked between
    // messages); false when the mailbox cannot be opened.
    static bool ListMessages(const std::string& path, const MailboxSplitter& splitter,
                             const std::function<void(std::vector<MessageRow>)>& addRows,
                             const std::function<bool()>& stopRequested = {});

    [[nodiscard]] const std::string& Path() const { return m_path; }
    // Any thread.
    void StopListing() { m_stopListing.store(true, std::memory_order_relaxed); }

    // GUI thread.
    [[nodiscard]] std::optional<int> TakeProgress() { return m_progress.Take(); }
    [[nodiscard]] std::vector<MessageRow> TakeRows();
    // GUI thread, after finished.
    [[nodiscard]] MailboxRunOutcome Outcome() const { return m_outcome; }
    [[nodiscard]] std::unique_ptr<MailboxSplitter> TakeSplitter();

    // The same flag as RequestStop raises, for the engine that polls it.
    [[nodiscard]] bool StopRequested() const override { return WorkerJob::StopRequested(); }

signals:
    void progressChanged();
    void listingStarted();
    void rowsReady();

protected:
    void Run() override;

private:
    void OnProgress(int percent) override;

    const std::string m_path;
    const SplitRunner m_split;
    std::atomic<bool> m_stopListing{false};
    LatestReport<int> m_progress;
    ReportBatch<std::vector<MessageRow>> m_rows;
    // Written by Run only; read after finished.
    MailboxRunOutcome m_outcome = MailboxRunOutcome::NoMailbox;
    std::unique_ptr<MailboxSplitter> m_splitter;
};
