#include "gui/recovery/MailboxRunJob.h"

#include <chrono>
#include <mutex>

#include "engine/mailbox/MailboxMessages.h"
#include "engine/mailbox/MailboxSplitter.h"
#include "engine/mime/CMessageSummary.h"
#include "engine/mime/MailDate.h"

namespace {

std::mutex g_splitLock;
MailboxRunJob::SplitRunner g_split;

// A folded header value keeps its line breaks; a cell shows one line, so the breaks are left
// out and the continuation's leading blank joins the pieces ("Hi\r\n there" -> "Hi there").
QString CellText(const std::string& text) {
    QString cell = QString::fromStdString(text);
    cell.remove(QLatin1Char('\r'));
    cell.remove(QLatin1Char('\n'));
    return cell;
}

}  // namespace

MailboxRunJob::MailboxRunJob(std::string path)
    : m_path(std::move(path)), m_split([] {
          std::lock_guard guard(g_splitLock);
          return g_split ? g_split : EngineSplit();
      }()) {}

MailboxRunJob::~MailboxRunJob() {
    StopAndJoin();
}

void MailboxRunJob::SetSplitRunner(SplitRunner runner) {
    std::lock_guard guard(g_splitLock);
    g_split = std::move(runner);
}

MailboxRunJob::SplitRunner MailboxRunJob::EngineSplit() {
    return [](const std::string& path, ProgressSink& progress) -> std::unique_ptr<MailboxSplitter> {
        if (!RefusedMailboxReason(path).empty()) {
            return nullptr;  // an index file
        }
        if (IsMessageFolder(path)) {
            // Its files laid end to end are its spans; the list reads each from its own file.
            MailboxMessages folder;
            std::string reason;
            if (!folder.Open(path, nullptr, reason)) {
                return nullptr;
            }
            auto splitter = std::make_unique<MailboxSplitter>(nullptr);
            for (const MessageSpan& span : folder.Spans()) {
                splitter->AppendSpan(span);
            }
            return splitter;
        }
        // Closed before returning: the list opens the mailbox again, exclusively.
        const FileHandle file = MailboxSplitter::OpenMailboxFile(path);
        if (!file.IsOpen()) {
            return nullptr;
        }
        // The job is the sink (progress and stop); the splitter uses it only while it splits.
        auto splitter = std::make_unique<MailboxSplitter>(&progress);
        splitter->SplitMailbox(file);
        return splitter;
    };
}

bool MailboxRunJob::ListMessages(const std::string& path, const MailboxSplitter& splitter,
                                 const std::function<void(std::vector<MessageRow>)>& addRows,
                                 const std::function<bool()>& stopRequested) {
    const bool isFolder = IsMessageFolder(path);
    MailboxMessages folder;
    FileHandle file;
    if (isFolder) {
        std::string reason;
        if (!folder.Open(path, nullptr, reason)) {
            return false;
        }
    } else {
        file = MailboxSplitter::OpenMailboxFile(path);
        if (!file.IsOpen()) {
            return false;
        }
    }
    // A message file that cannot be opened keeps its row, with "Unknown" texts.
    const FileHandle unreadable;
    using Clock = std::chrono::steady_clock;
    CMessageSummary summary;
    std::vector<MessageRow> batch;
    batch.reserve(kBatchRows);
    Clock::time_point handedOver = Clock::now();
    const std::vector<MessageSpan>& spans = splitter.Spans();
    for (size_t i = 0; i < spans.size(); ++i) {
        if (stopRequested && stopRequested()) {
            break;
        }
        const MessageSpan& span = spans[i];
        MessageSpan inFile = span;
        const FileHandle* source = &file;
        if (isFolder) {
            source = folder.Message(i, inFile);
            source = source != nullptr ? source : &unreadable;
        }
        summary.Load(*source, inFile, SummaryMode::Light);
        MessageRow row;
        row.span = span;
        row.from = CellText(summary.FromText());
        row.to = CellText(summary.ToText());
        row.subject = CellText(summary.SubjectText());
        const std::string date = summary.DateText();
        row.date = CellText(date);
        row.dateSeconds = ParseMailDate(date);
        row.hasAttachments = summary.HasAttachments();
        batch.push_back(std::move(row));
        if (batch.size() >= kBatchRows ||
            Clock::now() - handedOver >= std::chrono::milliseconds(kBatchMilliseconds)) {
            addRows(std::exchange(batch, {}));
            batch.reserve(kBatchRows);
            handedOver = Clock::now();
        }
    }
    if (!batch.empty()) {
        addRows(std::move(batch));
    }
    return true;
}

std::vector<MessageRow> MailboxRunJob::TakeRows() {
    std::vector<MessageRow> rows;
    for (std::vector<MessageRow>& batch : m_rows.Take()) {
        if (rows.empty()) {
            rows = std::move(batch);
        } else {
            rows.insert(rows.end(), std::make_move_iterator(batch.begin()),
                        std::make_move_iterator(batch.end()));
        }
    }
    return rows;
}

std::unique_ptr<MailboxSplitter> MailboxRunJob::TakeSplitter() {
    return std::move(m_splitter);
}

void MailboxRunJob::Run() {
    if (m_path.empty() || !m_split) {
        return;
    }
    m_splitter = m_split(m_path, *this);
    if (m_splitter == nullptr) {
        m_outcome = MailboxRunOutcome::CannotOpen;
        return;
    }
    emit listingStarted();
    // A stop that ended the split asks for the messages found to be listed; a later one ends
    // the listing.
    const bool splitStopped = StopRequested();
    const bool listed = ListMessages(
        m_path, *m_splitter,
        [this](std::vector<MessageRow> rows) {
            if (m_rows.Add(std::move(rows))) {
                emit rowsReady();
            }
        },
        [this, splitStopped] {
            return m_stopListing.load(std::memory_order_relaxed) ||
                   (!splitStopped && StopRequested());
        });
    m_outcome = listed ? MailboxRunOutcome::Listed : MailboxRunOutcome::InUse;
}

void MailboxRunJob::OnProgress(int percent) {
    if (m_progress.Set(percent)) {
        emit progressChanged();
    }
}
