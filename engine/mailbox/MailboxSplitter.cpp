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

// Hands what the scan finds to the split's functions.
template <typename MarkFn, typename UnreadableFn, typename ZeroRunFn>
class CScanSink final : public SeparatorScanSink {
public:
    CScanSink(const MarkFn& onMark, const UnreadableFn& onUnreadable, const ZeroRunFn& onZeroRun)
        : m_onMark(onMark), m_onUnreadable(onUnreadable), m_onZeroRun(onZeroRun) {}
    bool OnMark(const ScanMark& mark) override { return m_onMark(mark); }
    void OnUnreadable(ByteRange range) override { m_onUnreadable(range); }
    void OnZeroRun(ByteRange range) override { m_onZeroRun(range); }

private:
    const MarkFn& m_onMark;
    const UnreadableFn& m_onUnreadable;
    const ZeroRunFn& m_onZeroRun;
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

bool MailboxSplitter::SplitMailbox(ByteReader& reader, uint64_t size) {
    if (size == 0) {
        return false;
    }
    m_size = size;
    m_splitError.clear();
    // The span list grows with the mailbox: a huge one may not fit in memory. That is said, and
    // never thrown past this interface.
    try {
        if (SplitSpans(reader, size)) {
            return true;
        }
    } catch (const std::bad_alloc&) {
    }
    m_splitError = kOutOfMemory;
    MarkDamagedSpans();
    return false;
}

bool MailboxSplitter::SplitSpans(ByteReader& reader, uint64_t size) {
    bool open = false;  // a span has started and waits for its end
    uint64_t start = 0;
    bool startSeparator = false;     // the open span began with a separator line
    bool startsAfterDamage = false;  // the open span was found again after damage
    HeadStatus status;               // of the open span
    bool stopped = false;
    bool first = true;
    SeparatorScan scan(reader, size);
    const uint64_t textFrom = scan.HasByteOrderMark() ? 3 : 0;  // the mark alone is no text
    const auto onUnreadable = [&](ByteRange range) {
        if (!m_damage.empty() && m_damage.back().offset + m_damage.back().length == range.offset) {
            m_damage.back().length += range.length;
        } else {
            m_damage.push_back(range);
        }
    };
    const auto onZeroRun = [this](ByteRange run) { m_zeroRuns.push_back(run); };
    // A span found after damage marks the one before it damaged too: the damage lies at the
    // seam, and either may have lost bytes to it.
    const auto beginSpan = [&](uint64_t at, bool separator, bool afterDamage) {
        if (open) {
            AppendSplitSpan({start, at - start, startsAfterDamage || afterDamage},
                            StartOf(startSeparator), status.For(at - start));
            open = false;
            if (IsStopped()) {
                return false;
            }
        }
        ReportProgress(ProgressPercent(size, at));
        if (IsStopped()) {
            return false;
        }
        start = at;
        startSeparator = separator;
        startsAfterDamage = afterDamage;
        status = {};
        open = true;
        return true;
    };
    const auto onMark = [&](const ScanMark& mark) {
        // Bytes before the first separator that are more than blanks are a message too: one
        // whose separator line was lost, or a message saved on its own.
        if (first) {
            first = false;
            if (mark.offset > textFrom && HoldsText(reader, textFrom, mark.offset) &&
                !beginSpan(0, false, false)) {
                stopped = true;
                return false;
            }
        }
        if (open && mark.offset <= start) {
            return true;  // found again where the open span starts
        }
        if (!beginSpan(mark.offset, mark.separator, !mark.separator)) {
            stopped = true;
            return false;
        }
        if (mark.separator) {
            status = HeadStatus::Of(mark.head);
        } else {
            m_resyncs.push_back({mark.offset, ResyncText(mark)});
        }
        return true;
    };
    CScanSink sink(onMark, onUnreadable, onZeroRun);
    if (!scan.Run(0, sink)) {
        return false;  // no read buffer
    }
    if (stopped) {
        MarkDamagedSpans();
        return true;
    }
    if (first && HoldsText(reader, textFrom, size)) {
        beginSpan(0, false, false);  // no separator at all: the whole file is one message
    }
    if (open) {
        AppendSplitSpan({start, size - start, startsAfterDamage}, StartOf(startSeparator),
                        status.For(size - start));
    } else if (m_spans.empty()) {
        ReportProgress(0);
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
    bool hit = false;
    const auto onMark = [&](const ScanMark& mark) {
        if (!mark.separator) {
            return true;
        }
        found = mark.offset;
        hit = true;
        return false;
    };
    const auto ignore = [](ByteRange) {};
    CScanSink sink(onMark, ignore, ignore);
    SeparatorScan(reader, size).Run(from, sink);
    return hit;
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
