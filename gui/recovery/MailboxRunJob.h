#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Sinks.h"
#include "engine/mailbox/MailboxRef.h"
#include "gui/jobs/WorkerJob.h"
#include "gui/recovery/CMessageListModel.h"

class MailboxMessages;
class OpenedMailbox;
class ProfileSearchIndex;
struct MessageListRow;

// How a run over one mailbox ended.
enum class MailboxRunOutcome {
    NoMailbox,   // no path: nothing was opened
    CannotOpen,  // the mailbox could not be opened or split (Reason says why)
    Listed,      // opened and listed (also after a stop, with the messages found so far)
};

// Where a run stands, for its progress bar.
struct MailboxRunProgress {
    // Of the split and the listing together, by bytes: the split fills the first
    // kSplitShare percent, the listing the rest by the bytes of the messages listed. 100 only
    // once everything was listed.
    int percent = 0;
    size_t rows = 0;  // listed so far
    friend bool operator==(const MailboxRunProgress&, const MailboxRunProgress&) = default;
};

// One run over a mailbox on a worker: opens it once (an mbox file is split), then lists its
// messages through that same open, then the messages only its index still knows (index-only
// rows, after the mailbox's own). Reports the percent of the split and the listing together
// with the rows listed so far (progressChanged, TakeProgress), the start of the listing
// (listingStarted) and the rows in batches (rowsReady, TakeRows). RequestStop ends the split
// early (the messages found so far are listed) or, once the listing has begun, the listing;
// StopListing ends the listing after a stopped split. A stopped listing ends between two
// messages and keeps the rows listed so far. Once finished: Outcome, Reason, ListingStopped
// with ListedCount and EstimatedCount, and TakeMailbox, the opened mailbox for the previews.
class MailboxRunJob final : public WorkerJob, private ProgressSink {
    Q_OBJECT

public:
    // Opens the mailbox at path into messages, reporting to progress; false with the reason in
    // words when it cannot. A test seam: the engine's open is the default.
    using Opener = std::function<bool(MailboxMessages& messages, const std::string& path,
                                      ProgressSink& progress, std::string& reason)>;
    // Rows are handed over after this many rows or this many milliseconds: often enough for
    // the list to grow visibly, seldom enough that the GUI does not spend the listing
    // repainting it.
    static constexpr size_t kBatchRows = 10000;
    static constexpr int kBatchMilliseconds = 100;
    // The split reads every byte once with little work per byte; the listing parses each
    // message's head and structure and takes the most time: the bar gives the split this share.
    static constexpr int kSplitShare = 20;

    explicit MailboxRunJob(MailboxRef mailbox, Opener opener = {});
    // Goes on listing a mailbox opened and split whole by an earlier run, from its message
    // firstMessage on (Continue after a stopped listing).
    MailboxRunJob(std::shared_ptr<OpenedMailbox> opened, size_t firstMessage);
    ~MailboxRunJob() override;

    [[nodiscard]] static bool EngineOpen(MailboxMessages& messages, const std::string& path,
                                         ProgressSink& progress, std::string& reason);
    // Lists the messages of mailbox from first on, handing rows to addRows in batches, until
    // every message is listed or stopRequested says so (checked between messages).
    static void ListMessages(OpenedMailbox& mailbox,
                             const std::function<void(std::vector<MessageRow>)>& addRows,
                             const std::function<bool()>& stopRequested = {}, size_t first = 0);
    // The rows of the messages that the index beside the mailbox at path remembers and the
    // mailbox no longer holds, numbered on from firstIndex, then those only the profile's
    // search database (search, may be null; relativeFolder names the folder there) still
    // holds; none when neither index knows of a loss. A message whose text the search database
    // holds is rebuilt: added to mailbox under its row's number, previewed and saved from
    // there. Reads every message's head once: a worker's work.
    [[nodiscard]] static std::vector<MessageRow> IndexOnlyRows(
        OpenedMailbox& mailbox, const std::string& path, size_t firstIndex,
        ProfileSearchIndex* search = nullptr, std::string_view relativeFolder = {});
    // The list's row of an engine row: one line per cell, the date's moment parsed.
    [[nodiscard]] static MessageRow ToListRow(const MessageListRow& row);
    // The bar's percent after the split reached splitPercent, or after listedBytes of the
    // totalBytes the split found were listed. Never 100: only the end of the run says that.
    [[nodiscard]] static int SplitPercent(int splitPercent);
    [[nodiscard]] static int ListingPercent(uint64_t listedBytes, uint64_t totalBytes);
    // How many messages a mailbox holds when found of them took doneBytes of totalBytes: found
    // itself when nothing or everything was read.
    [[nodiscard]] static size_t EstimateCount(size_t found, uint64_t doneBytes,
                                              uint64_t totalBytes);

    // Before Start: the search database of the mailbox's profile, shared by every run over
    // its folders, and the folder's path there ("Mail/Local Folders/Inbox").
    void SetSearchIndex(std::shared_ptr<ProfileSearchIndex> search, std::string relativeFolder) {
        m_search = std::move(search);
        m_searchFolder = std::move(relativeFolder);
    }

    [[nodiscard]] const std::string& Path() const { return m_mailbox.path; }
    // Any thread.
    void StopListing() { m_stopListing.store(true, std::memory_order_relaxed); }

    // GUI thread.
    [[nodiscard]] std::optional<MailboxRunProgress> TakeProgress() { return m_progress.Take(); }
    [[nodiscard]] std::vector<MessageRow> TakeRows();
    // GUI thread, after finished.
    [[nodiscard]] MailboxRunOutcome Outcome() const { return m_outcome; }
    // Why the mailbox could not be opened, or why its split stopped part way (the messages
    // found before that are listed); empty otherwise.
    [[nodiscard]] const std::string& Reason() const { return m_reason; }
    // The opened mailbox; null unless listed.
    [[nodiscard]] std::shared_ptr<OpenedMailbox> TakeMailbox();
    // The user stopped the run before every message was listed; ListedCount messages of the
    // mailbox's own were, of about EstimatedCount (from the bytes the split had read when it
    // was stopped, else the messages it found).
    [[nodiscard]] bool ListingStopped() const { return m_listingStopped; }
    [[nodiscard]] size_t ListedCount() const { return m_listed.rows; }
    [[nodiscard]] size_t EstimatedCount() const { return m_estimatedCount; }
    // After a stopped listing of a whole split: the first message not listed, where a next run
    // over the same opened mailbox may go on. Empty otherwise.
    [[nodiscard]] std::optional<size_t> ResumableFrom() const { return m_resumableFrom; }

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
    void Report(int percent);

    const MailboxRef m_mailbox;
    const Opener m_open;
    std::shared_ptr<OpenedMailbox> m_resume;
    const size_t m_first = 0;
    std::shared_ptr<ProfileSearchIndex> m_search;
    std::string m_searchFolder;
    std::atomic<bool> m_stopListing{false};
    LatestReport<MailboxRunProgress> m_progress;
    // Worker only.
    int m_splitPercent = 0;
    uint64_t m_listedBytes = 0;
    ReportBatch<std::vector<MessageRow>> m_rows;
    // Written by Run only; read after finished.
    MailboxRunOutcome m_outcome = MailboxRunOutcome::NoMailbox;
    std::string m_reason;
    MailboxRunProgress m_listed;
    bool m_listingStopped = false;
    size_t m_estimatedCount = 0;
    std::optional<size_t> m_resumableFrom;
    std::shared_ptr<OpenedMailbox> m_opened;
};
