#include "gui/recovery/MailboxRunJob.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/indexes/IndexLedger.h"
#include "engine/indexes/LostMessages.h"
#include "engine/indexes/MessageIndex.h"
#include "engine/indexes/ProfileSearchIndex.h"
#include "engine/indexes/RebuiltMessage.h"
#include "engine/mailbox/MailboxMessages.h"
#include "engine/mailbox/MessageListRow.h"
#include "engine/mime/MailDate.h"
#include "engine/platform/Directory.h"
#include "gui/recovery/OpenedMailbox.h"

namespace {

// A folded header value keeps its line breaks; a cell shows one line, so the breaks are left
// out and the continuation's leading blank joins the pieces ("Hi\r\n there" -> "Hi there").
QString CellText(const std::string& text) {
    QString cell = QString::fromStdString(text);
    cell.remove(QLatin1Char('\r'));
    cell.remove(QLatin1Char('\n'));
    return cell;
}

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

MailboxRunJob::MailboxRunJob(MailboxRef mailbox, Opener opener)
    : m_mailbox(std::move(mailbox)), m_open(opener ? std::move(opener) : Opener(&EngineOpen)) {}

MailboxRunJob::MailboxRunJob(std::shared_ptr<OpenedMailbox> opened, size_t firstMessage)
    : m_mailbox(opened->Ref()),
      m_open(&EngineOpen),
      m_resume(std::move(opened)),
      m_first(firstMessage) {}

MailboxRunJob::~MailboxRunJob() {
    StopAndJoin();
}

bool MailboxRunJob::EngineOpen(MailboxMessages& messages, const std::string& path,
                               ProgressSink& progress, std::string& reason) {
    return messages.Open(path, &progress, reason);
}

MessageRow MailboxRunJob::ToListRow(const MessageListRow& row) {
    MessageRow listRow;
    listRow.index = row.index;
    listRow.span = row.span;
    listRow.from = CellText(row.from);
    listRow.to = CellText(row.to);
    listRow.subject = CellText(row.subject);
    listRow.date = CellText(row.date);
    listRow.dateSeconds = ParseMailDate(row.date);
    listRow.hasAttachments = row.hasAttachments;
    listRow.deleted = row.deleted;
    listRow.damaged = row.damaged;
    listRow.note = QString::fromStdString(row.note);
    return listRow;
}

void MailboxRunJob::ListMessages(OpenedMailbox& mailbox,
                                 const std::function<void(std::vector<MessageRow>)>& addRows,
                                 const std::function<bool()>& stopRequested, size_t first) {
    using Clock = std::chrono::steady_clock;
    MessageRowReader reader;
    std::vector<MessageRow> batch;
    batch.reserve(kBatchRows);
    Clock::time_point handedOver = Clock::now();
    const size_t count = mailbox.With([](MailboxMessages& messages) { return messages.Count(); });
    for (size_t i = first; i < count; ++i) {
        if (stopRequested && stopRequested()) {
            break;
        }
        // A message file that cannot be opened keeps its row, with "Unknown" texts.
        batch.push_back(ToListRow(
            mailbox.With([&](MailboxMessages& messages) { return reader.Read(messages, i); })));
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
}

int MailboxRunJob::SplitPercent(int splitPercent) {
    return std::clamp(splitPercent, 0, 100) * kSplitShare / 100;
}

int MailboxRunJob::ListingPercent(uint64_t listedBytes, uint64_t totalBytes) {
    if (totalBytes == 0) {
        return kSplitShare;
    }
    const double listed =
        static_cast<double>(std::min(listedBytes, totalBytes)) / static_cast<double>(totalBytes);
    return std::min(99, kSplitShare + static_cast<int>(listed * (100 - kSplitShare)));
}

size_t MailboxRunJob::EstimateCount(size_t found, uint64_t doneBytes, uint64_t totalBytes) {
    if (doneBytes == 0 || doneBytes >= totalBytes) {
        return found;
    }
    return static_cast<size_t>(
        std::llround(static_cast<double>(found) * static_cast<double>(totalBytes) /
                     static_cast<double>(doneBytes)));
}

std::vector<MessageRow> MailboxRunJob::IndexOnlyRows(OpenedMailbox& mailbox,
                                                     const std::string& path, size_t firstIndex,
                                                     ProfileSearchIndex* search,
                                                     std::string_view relativeFolder) {
    // An index that is missing or cannot be read costs no mail: the mailbox's rows stand.
    std::vector<MailboxEntry> entries;
    std::string reason;
    if (!mailbox.With([&](MailboxMessages& messages) {
            return ReadMailboxEntries(messages, entries, reason);
        })) {
        return {};
    }
    FolderLosses losses = FindFolderLosses(path, entries, search, relativeFolder);
    std::vector<MessageRow> rows;
    rows.reserve(losses.lost.size());
    for (const LostMessage& lost : losses.lost) {
        MessageRow row;
        row.index = firstIndex + rows.size();
        row.indexOnly = true;
        row.rebuilt = lost.rebuilt != LostMessage::kNone;
        // A message only the search database remembers shows what that kept, as the .msf's
        // rows show theirs.
        IndexedMessage searchOnly;
        if (lost.indexRow == LostMessage::kNone) {
            const SearchIndexedMessage& found = losses.rebuilt[lost.rebuilt];
            searchOnly.sender = found.author;
            searchOnly.recipients = found.recipients;
            searchOnly.subject = found.subject;
            searchOnly.date = found.date;
            searchOnly.flags = found.attachmentNames.empty() ? 0 : IndexedMessage::kAttachment;
        }
        const IndexedMessage& indexed =
            lost.indexRow == LostMessage::kNone ? searchOnly : losses.index.messages[lost.indexRow];
        if (lost.indexRow != LostMessage::kNone) {
            row.span = {indexed.StoreOffset().value_or(0), indexed.size};
        }
        row.from = CellText(indexed.FromText());
        row.to = CellText(indexed.ToText());
        row.subject = CellText(indexed.SubjectText());
        row.date = CellText(indexed.DateText());
        if (indexed.date > 0) {
            row.dateSeconds = indexed.date;
        }
        row.hasAttachments = indexed.HasAttachment();
        row.note = Utf8(lost.indexRow == LostMessage::kNone ? kRebuiltNote
                        : row.rebuilt                       ? kIndexOnlyFoundNote
                                                            : kIndexOnlyNote);
        if (row.rebuilt) {
            mailbox.AddRebuilt(row.index, std::move(losses.rebuilt[lost.rebuilt]));
        }
        rows.push_back(std::move(row));
    }
    return rows;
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

std::shared_ptr<OpenedMailbox> MailboxRunJob::TakeMailbox() {
    return std::move(m_opened);
}

void MailboxRunJob::Run() {
    if (m_mailbox.path.empty()) {
        return;
    }
    // A run that goes on uses the mailbox the run before it opened and split.
    std::shared_ptr<OpenedMailbox> opened = m_resume;
    bool open = true;
    if (opened == nullptr) {
        opened = std::make_shared<OpenedMailbox>(m_mailbox);
        open = opened->With([this](MailboxMessages& messages) {
            return m_open(messages, m_mailbox.path, *this, m_reason) ||
                   // A split that ran out of memory part way lists what it found.
                   !messages.SplitError().empty();
        });
    }
    if (!open) {
        // A mailbox gone while its index stayed lists what the index remembers; a file that is
        // there but unreadable keeps its error.
        if (KindOfPath(m_mailbox.path) == EntryKind::Other) {
            if (std::vector<MessageRow> rows =
                    IndexOnlyRows(*opened, m_mailbox.path, 0, m_search.get(), m_searchFolder);
                !rows.empty()) {
                m_reason.clear();
                emit listingStarted();
                if (m_rows.Add(std::move(rows))) {
                    emit rowsReady();
                }
                Report(100);
                m_opened = std::move(opened);
                m_outcome = MailboxRunOutcome::Listed;
                return;
            }
        }
        m_outcome = MailboxRunOutcome::CannotOpen;
        return;
    }
    emit listingStarted();
    // A stop that ended the split asks for the messages found to be listed; a later one ends
    // the listing.
    const bool splitStopped = m_resume == nullptr && StopRequested();
    uint64_t totalBytes = 0;
    const size_t found = opened->With([&](MailboxMessages& messages) {
        const std::vector<MessageSpan>& spans = messages.Spans();
        for (size_t i = 0; i < spans.size(); ++i) {
            totalBytes += spans[i].length;
            // A run that goes on counts what the one before it listed.
            if (i < m_first) {
                m_listedBytes += spans[i].length;
            }
        }
        return spans.size();
    });
    m_listed.rows = std::min(m_first, found);
    // The bar goes on from where the split left it, by the bytes of the messages listed.
    Report(ListingPercent(m_listedBytes, totalBytes));
    const auto addRows = [this, total = totalBytes](std::vector<MessageRow> rows) {
        m_listed.rows += rows.size();
        for (const MessageRow& row : rows) {
            m_listedBytes += row.span.length;
        }
        if (m_rows.Add(std::move(rows))) {
            emit rowsReady();
        }
        Report(ListingPercent(m_listedBytes, total));
    };
    const auto listingStopped = [this, splitStopped] {
        return m_stopListing.load(std::memory_order_relaxed) || (!splitStopped && StopRequested());
    };
    ListMessages(*opened, addRows, listingStopped, m_first);
    m_listingStopped = splitStopped || listingStopped();
    if (m_listingStopped && !splitStopped && m_reason.empty()) {
        m_resumableFrom = m_listed.rows;
    }
    m_estimatedCount =
        splitStopped ? EstimateCount(found, static_cast<uint64_t>(m_splitPercent), 100) : found;
    // Only a whole split and a whole listing tell which messages the mailbox lost.
    if (!m_listingStopped && m_reason.empty()) {
        const size_t count =
            opened->With([](MailboxMessages& messages) { return messages.Count(); });
        if (std::vector<MessageRow> rows =
                IndexOnlyRows(*opened, m_mailbox.path, count, m_search.get(), m_searchFolder);
            !rows.empty()) {
            addRows(std::move(rows));
        }
    }
    if (!m_listingStopped) {
        Report(100);
    }
    m_opened = std::move(opened);
    m_outcome = MailboxRunOutcome::Listed;
}

void MailboxRunJob::OnProgress(int percent) {
    m_splitPercent = percent;
    Report(SplitPercent(percent));
}

void MailboxRunJob::Report(int percent) {
    // The newest value only: the rows count goes with it, so a percent that stands still while
    // rows come is still reported.
    m_listed.percent = percent;
    if (m_progress.Set(m_listed)) {
        emit progressChanged();
    }
}
