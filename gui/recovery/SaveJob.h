#pragma once

#include <QElapsedTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Sinks.h"
#include "engine/indexes/ProfileSearchIndex.h"
#include "engine/mailbox/MailboxRef.h"
#include "engine/mailbox/SaveWalk.h"
#include "gui/jobs/WorkerJob.h"

// What the saving log shows for one saved item (a mailbox or a found file).
struct SaveLogEntry {
    std::string item;          // the mailbox as the tree shows it, or the file written
    std::string outputFolder;  // where it went
    bool success = false;
    std::string reason;  // why it failed or stopped, in words; empty on success
    uint64_t messages = 0;
    // True once the output folder was reached (it then holds what was saved).
    bool outputReached = false;
    // Where the item's own output went (its folder of messages, its mbox file, the copied
    // file); empty when nothing was made for it.
    std::string output;
    bool stopped = false;  // the user stopped the save during this item
    uint64_t deleted = 0;  // of messages, those deleted in the mail program but not compacted
    // The row of the messages a mailbox lost, rebuilt from Thunderbird's search database
    // (messages counts them; no mailbox of its own unless indexOnly).
    bool rebuilt = false;
    bool warned = false;  // saved, but its messages may not all be whole
    // The row of a ticked folder whose mailbox is gone (SaveRequest::indexOnly): a mailbox of
    // its own, saved as rebuilt, or nothingToSave.
    bool indexOnly = false;
    // Only the folder's index remembers its messages: nothing was written, and nothing failed.
    bool nothingToSave = false;
};

// The reason of the row of a ticked folder without message text.
inline constexpr std::string_view kNothingToSaveReason =
    "nothing to save: only the index remembers these messages; their text is lost";

// The save of the ticked mailboxes, as one value.
struct SaveRequest {
    std::vector<MailboxRef> mailboxes;
    std::string outputRoot;
    SaveFormat format = SaveFormat::EmlFiles;
    // After the mailboxes: the messages each lost that its profile's search database still
    // holds, rebuilt as text-only .eml files (marked X-Mailvane-Rebuilt) in a folder of their
    // own beside the mailbox's.
    bool withRebuilt = false;
    // Then the ticked folders whose mailbox is gone: their messages rebuilt from the search
    // database the same way (whatever withRebuilt says, as it is all they hold), or a row
    // saying there is nothing to save.
    std::vector<IndexOnlyMailboxRef> indexOnly = {};
};

// Where the save stands, for the progress bar.
struct SaveProgress {
    int percent = 0;         // of the current step of the current item
    std::string item;        // the item being saved
    size_t index = 0;        // 0-based, of count
    size_t count = 0;        // 0 when the work does not say
    int64_t msecsLeft = -1;  // estimate; -1 while unknown
};

// A save on a worker: either the ticked mailboxes of a SaveRequest (each split with progress,
// exported, one row each; Stop ends it between messages), or any other work that reports rows
// (files found on a drive). Reports rows in batches (rowsReady, TakeRows) and the newest
// progress (progressChanged, TakeProgress); once finished, Stopped tells whether the user ended
// it early. Threads as WorkerJob.
class SaveJob final : public WorkerJob, private ProgressSink {
    Q_OBJECT

public:
    using Work = std::function<void(SaveJob& job)>;

    explicit SaveJob(SaveRequest request);
    explicit SaveJob(Work work);
    ~SaveJob() override;

    // Worker, for a Work: one row, and the item now being saved.
    void AddRow(SaveLogEntry entry);
    void SetCurrentItem(std::string item, size_t index, size_t count);
    [[nodiscard]] ProgressSink& Progress() { return *this; }

    // GUI thread.
    [[nodiscard]] std::vector<SaveLogEntry> TakeRows();
    [[nodiscard]] std::optional<SaveProgress> TakeProgress() { return m_progress.Take(); }
    // Any thread: the job saves mailboxes (not other files), this many (with the index-only
    // folders).
    [[nodiscard]] bool SavesMailboxes() const { return !m_work; }
    [[nodiscard]] size_t MailboxCount() const {
        return m_request.mailboxes.size() + m_request.indexOnly.size();
    }
    [[nodiscard]] SaveFormat Format() const { return m_request.format; }
    // GUI thread, after finished: the user stopped the save before its end.
    [[nodiscard]] bool Stopped() const { return m_stopped; }

    [[nodiscard]] bool StopRequested() const override { return WorkerJob::StopRequested(); }

    // The time left of work of totalBytes of which doneBytes took elapsedMsecs, at the same
    // pace; -1 until a hundredth is done (too early to tell) or when there is nothing to do.
    [[nodiscard]] static int64_t MsecsLeft(uint64_t doneBytes, uint64_t totalBytes,
                                           int64_t elapsedMsecs);

signals:
    void rowsReady();
    void progressChanged();

protected:
    void Run() override;

private:
    void OnProgress(int percent) override;
    void SaveMailboxes();
    void SaveRebuilt();
    void SaveIndexOnly();
    // Rebuilds what the folder at mailbox lost below the output root and adds its row; false
    // (no row) when the search database holds nothing of it to rebuild.
    bool SaveRebuiltOf(const MailboxRef& mailbox, bool indexOnly);

    SaveRequest m_request;
    Work m_work;
    ReportBatch<SaveLogEntry> m_rows;
    LatestReport<SaveProgress> m_progress;
    // Worker only.
    SaveProgress m_current;
    bool m_exporting = false;
    QElapsedTimer m_clock;
    // Of the mailboxes: all of them, those saved before the current one, the current one.
    uint64_t m_totalBytes = 0;
    uint64_t m_bytesBefore = 0;
    uint64_t m_currentBytes = 0;
    // Each profile's search database, read once for all its folders. Worker only.
    std::map<std::string, ProfileSearchIndex> m_databases;
    // Written by Run; read after finished.
    bool m_stopped = false;
};
