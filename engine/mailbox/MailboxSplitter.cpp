#include "engine/mailbox/MailboxSplitter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string_view>

#include "engine/base/ProgressPercent.h"
#include "engine/mailbox/HeaderResync.h"
#include "engine/mailbox/SeparatorScan.h"
#include "engine/mime/MozillaStatus.h"

namespace {

constexpr uint64_t kNone = UINT64_MAX;
// How far the header block of a message is looked for in the bytes the scan holds.
constexpr size_t kHeaderReach = 64 * 1024;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The deleted flag of a message, from the bytes after its start that the separator scan holds
// anyway, so that the export need not read every message's head again. Decided only when its
// header block ends within those bytes.
struct HeadStatus {
    // Bytes from the message's start to the end of its header block; kNone when not seen.
    uint64_t blockEnd = kNone;
    bool deleted = false;

    // Lines as MozillaStatus::FromHeader reads them: zero bytes first are passed over, the
    // first line may be empty, the next empty line ends the block.
    static HeadStatus Of(std::string_view head) {
        head = head.substr(0, kHeaderReach);
        size_t at = head.find_first_not_of('\0');
        for (bool firstLine = true; at < head.size(); firstLine = false) {
            const size_t eol = head.find('\n', at);
            if (eol == std::string_view::npos) {
                break;
            }
            const size_t length = eol - at - (eol > at && head[eol - 1] == '\r' ? 1 : 0);
            if (length == 0 && !firstLine) {
                return {eol + 1, MozillaStatus::FromHeader(head.substr(0, eol + 1)).Deleted()};
            }
            // A "From " line may be the next message: left undecided, so that the look stays
            // within this message and a file of separators alone is split in linear time.
            if (!firstLine && head.substr(at, 5) == "From ") {
                break;
            }
            at = eol + 1;
        }
        return {};
    }

    // Yes or no for a message of length bytes; unknown when its block end was not seen in it.
    [[nodiscard]] MailboxSplitter::Deleted For(uint64_t length) const {
        if (blockEnd == kNone || blockEnd > length) {
            return MailboxSplitter::Deleted::Unknown;
        }
        return deleted ? MailboxSplitter::Deleted::Yes : MailboxSplitter::Deleted::No;
    }
};

// Keeps the first separator line the scan finds, and ends the scan there.
struct FirstSeparator final : SeparatorScanSink {
    uint64_t found = 0;
    bool hit = false;
    bool OnMark(const ScanMark& mark) override {
        if (!mark.separator) {
            return true;
        }
        found = mark.offset;
        hit = true;
        return false;
    }
    void OnUnreadable(ByteRange /*range*/) override {}
    void OnZeroRun(ByteRange /*range*/) override {}
};

MailboxSplitter::Start StartOf(bool separator) {
    return separator ? MailboxSplitter::Start::Separator : MailboxSplitter::Start::NoSeparator;
}

std::string ResyncText(const ScanMark& mark) {
    switch (mark.cause) {
        case ResyncCause::DamagedSeparator:
            return "separator damaged at offset " + std::to_string(mark.offset);
        case ResyncCause::CutMessage:
            return "message cut at offset " + std::to_string(mark.offset);
        case ResyncCause::DamagedBytes:
            break;
    }
    return "unreadable or garbage bytes at offset " + std::to_string(mark.damage.offset) + "-" +
           std::to_string(mark.damage.offset + mark.damage.length - 1);
}

}  // namespace

MailboxSplitter::MailboxSplitter(ProgressSink* progress) : m_progress(progress) {}

MailboxSplitter::~MailboxSplitter() = default;

FileHandle MailboxSplitter::OpenMailboxFile(const std::string& path) {
    return OpenFile(path, OpenKind::Exclusive);
}

bool MailboxSplitter::SplitMailbox(const FileHandle& file) {
    CFileReader reader(file);
    return SplitMailbox(reader, FileSize(file));
}

bool MailboxSplitter::SplitMailbox(ByteReader& reader, uint64_t size, SplitStream& stream) {
    return Split(reader, size, &stream);
}

bool MailboxSplitter::SplitMailbox(ByteReader& reader, uint64_t size) {
    return Split(reader, size, nullptr);
}

bool MailboxSplitter::Split(ByteReader& reader, uint64_t size, SplitStream* stream) {
    if (size == 0) {
        return false;
    }
    m_size = size;
    m_splitError.clear();
    // The span list grows with the mailbox: a huge one may not fit in memory. That is said, and
    // never thrown past this interface.
    try {
        if (SplitSpans(reader, size, stream)) {
            return true;
        }
    } catch (const std::bad_alloc&) {
    }
    m_splitError = kOutOfMemory;
    MarkDamagedSpans();
    return false;
}

// Turns the scan's marks into spans, one open span at a time: each mark ends the open span and
// starts the next; Finish ends the last one at the end of the file.
class MailboxSplitter::SpanBuilder final : public SeparatorScanSink {
public:
    // textFrom: where text may begin (after a byte-order mark, which alone is no text).
    SpanBuilder(MailboxSplitter& splitter, ByteReader& reader, uint64_t size, uint64_t textFrom,
                SplitStream* stream)
        : m_splitter(splitter),
          m_reader(reader),
          m_size(size),
          m_textFrom(textFrom),
          m_stream(stream) {}

    bool OnMark(const ScanMark& mark) override {
        // Bytes before the first separator that are more than blanks are a message too: one
        // whose separator line was lost, or a message saved on its own.
        if (m_first) {
            m_first = false;
            if (mark.offset > m_textFrom && HoldsText(m_reader, m_textFrom, mark.offset) &&
                !Begin(0, false, false)) {
                m_stopped = true;
                return false;
            }
        }
        if (m_open && mark.offset <= m_start) {
            return true;  // found again where the open span starts
        }
        if (!Begin(mark.offset, mark.separator, !mark.separator)) {
            m_stopped = true;
            return false;
        }
        if (mark.separator) {
            m_status = HeadStatus::Of(mark.head);
        } else {
            m_splitter.m_resyncs.push_back({mark.offset, ResyncText(mark)});
        }
        return true;
    }

    void OnUnreadable(ByteRange range) override {
        std::vector<ByteRange>& damage = m_splitter.m_damage;
        if (!damage.empty() && damage.back().offset + damage.back().length == range.offset) {
            damage.back().length += range.length;
        } else {
            damage.push_back(range);
        }
    }

    void OnZeroRun(ByteRange run) override { m_splitter.m_zeroRuns.push_back(run); }

    void OnSettled(uint64_t offset, std::span<const std::byte> bytes) override {
        if (m_stream != nullptr) {
            m_stream->OnBytes(offset, bytes);
        }
    }

    // A mark's handler ended the scan because the split was stopped.
    [[nodiscard]] bool Stopped() const { return m_stopped; }

    // After a scan that ran to the end: a file without separators is one message, and the open
    // span runs to the end of the file.
    void Finish() {
        if (m_first && HoldsText(m_reader, m_textFrom, m_size)) {
            Begin(0, false, false);
        }
        if (m_open) {
            End(m_size, false);
        } else if (m_splitter.m_spans.empty()) {
            m_splitter.ReportProgress(0);
        }
    }

private:
    // Ends the open span at end. A span found after damage marks the one before it damaged too:
    // the damage lies at the seam, and either may have lost bytes to it.
    void End(uint64_t end, bool nextAfterDamage) {
        m_splitter.AppendSplitSpan({m_start, end - m_start, m_afterDamage || nextAfterDamage},
                                   StartOf(m_separator), m_status.For(end - m_start));
        m_open = false;
        if (m_stream != nullptr) {
            m_stream->OnMessageEnd(m_splitter.m_spans.size() - 1);
        }
    }

    // Ends the open span and starts one at at; false when the split was stopped.
    bool Begin(uint64_t at, bool separator, bool afterDamage) {
        if (m_open) {
            End(at, afterDamage);
            if (m_splitter.IsStopped()) {
                return false;
            }
        }
        m_splitter.ReportProgress(ProgressPercent(m_size, at));
        if (m_splitter.IsStopped()) {
            return false;
        }
        m_start = at;
        m_separator = separator;
        m_afterDamage = afterDamage;
        m_status = {};
        m_open = true;
        if (m_stream != nullptr) {
            m_stream->OnMessageStart(at);
        }
        return true;
    }

    MailboxSplitter& m_splitter;
    ByteReader& m_reader;
    uint64_t m_size;
    uint64_t m_textFrom;
    SplitStream* m_stream;
    bool m_first = true;  // no mark has come yet
    bool m_stopped = false;
    // The open span: whether there is one, where it starts, whether it began with a separator
    // line or was found again after damage, and the deleted flag of its head.
    bool m_open = false;
    uint64_t m_start = 0;
    bool m_separator = false;
    bool m_afterDamage = false;
    HeadStatus m_status;
};

bool MailboxSplitter::SplitSpans(ByteReader& reader, uint64_t size, SplitStream* stream) {
    SeparatorScan scan(reader, size);
    SpanBuilder builder(*this, reader, size, scan.HasByteOrderMark() ? 3 : 0, stream);
    if (!scan.Run(0, builder)) {
        return false;  // no read buffer
    }
    m_wasStopped = builder.Stopped();
    if (!m_wasStopped) {
        builder.Finish();
    }
    MarkDamagedSpans();
    return true;
}

bool MailboxSplitter::HoldsText(ByteReader& reader, uint64_t from, uint64_t to) {
    std::array<std::byte, 4096> chunk{};
    while (from < to) {
        const int64_t n = reader.ReadAt(from, std::span(chunk).first(static_cast<size_t>(
                                                  std::min<uint64_t>(chunk.size(), to - from))));
        if (n <= 0) {
            return true;  // what cannot be read may be a message: keep it
        }
        for (int64_t i = 0; i < n; ++i) {
            const auto c = static_cast<char>(chunk[static_cast<size_t>(i)]);
            if (!IsBlank(c) && c != '\0') {  // zero bytes alone are a wiped block, no message
                return true;
            }
        }
        from += static_cast<uint64_t>(n);
    }
    return false;
}

void MailboxSplitter::MarkDamagedSpans() {
    for (const std::vector<ByteRange>* ranges : {&m_damage, &m_zeroRuns}) {
        size_t k = 0;
        for (MessageSpan& span : m_spans) {
            while (k < ranges->size() && (*ranges)[k].offset + (*ranges)[k].length <= span.offset) {
                ++k;
            }
            span.damaged = span.damaged ||
                           (k < ranges->size() && (*ranges)[k].offset < span.offset + span.length);
        }
    }
}

bool MailboxSplitter::FindMarker(const FileHandle& file, uint64_t from, uint64_t& found) {
    CFileReader reader(file);
    return FindMarker(reader, FileSize(file), from, found);
}

bool MailboxSplitter::FindMarker(ByteReader& reader, uint64_t size, uint64_t from,
                                 uint64_t& found) {
    FirstSeparator sink;
    SeparatorScan(reader, size).Run(from, sink);
    if (sink.hit) {
        found = sink.found;
    }
    return sink.hit;
}

std::string MailboxSplitter::DamageText() const {
    return DescribeDamage(m_damage, m_spans);
}

std::string MailboxSplitter::DescribeDamage(const std::vector<ByteRange>& damage,
                                            const std::vector<MessageSpan>& spans) {
    if (damage.empty()) {
        return {};
    }
    uint64_t bytes = 0;
    std::string ranges;
    for (const ByteRange& range : damage) {
        bytes += range.length;
        ranges += (ranges.empty() ? "" : ", ") + std::to_string(range.offset) + "-" +
                  std::to_string(range.offset + range.length - 1);
    }
    uint64_t whole = 0;
    size_t k = 0;
    for (const MessageSpan& span : spans) {
        while (k < damage.size() && damage[k].offset + damage[k].length <= span.offset) {
            ++k;
        }
        whole += k < damage.size() && damage[k].offset < span.offset + span.length ? 0U : 1U;
    }
    return std::to_string(bytes) + " bytes unreadable at offset" +
           (damage.size() == 1 ? " " : "s ") + ranges + "; " + std::to_string(whole) + " of " +
           std::to_string(spans.size()) + " messages whole";
}

void MailboxSplitter::AppendSpan(MessageSpan span) {
    AppendSplitSpan(span, Start::Unknown, Deleted::Unknown);
}

void MailboxSplitter::AppendSplitSpan(MessageSpan span, Start start, Deleted deleted) {
    m_spans.push_back(span);
    m_starts.push_back(start);
    m_deleted.push_back(deleted);
}

void MailboxSplitter::StopSplitting() {
    m_stopSplitting.store(true, std::memory_order_relaxed);
}

const MessageSpan* MailboxSplitter::GetFirstSpan() const {
    return m_spans.empty() ? nullptr : m_spans.data();
}

void MailboxSplitter::ReportProgress(int percent) {
    if (m_progress != nullptr) {
        m_progress->OnProgress(percent);
    }
}

MailboxExportResult MailboxSplitter::WithEmptyNamed(MailboxExportResult result) const {
    // A file that is not empty but yielded no message is never a silent success.
    if (NoMessagesFound() && result.outcome == ExportOutcome::Saved) {
        result.outcome = ExportOutcome::Incomplete;
        result.reason = kNoMessagesFound;
    }
    return result;
}
