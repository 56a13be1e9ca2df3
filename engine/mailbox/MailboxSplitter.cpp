#include "engine/mailbox/MailboxSplitter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string_view>

#include "engine/base/AlignedBuffer.h"
#include "engine/mailbox/HeaderResync.h"
#include "engine/mime/MozillaStatus.h"

namespace {

constexpr size_t kReadSize = size_t{1} << 20;
// A failed read is retried in pieces of this size, so that only unreadable sectors are lost.
constexpr uint64_t kSector = 512;
// An envelope line is looked for from the ':' of its time back to its line start, at most this
// far; longer "From " lines are taken for body text.
constexpr size_t kEnvelopeLine = 1000;
// Bytes after a line start the separator test may look at: the envelope line and the start of
// the header line that must follow it.
constexpr size_t kLookAhead = 2048;
// The name of the header field that follows an envelope line is looked for this far.
constexpr size_t kFieldName = 256;
constexpr uint64_t kNone = UINT64_MAX;
// Zero bytes this many in a row are crash damage (a lost file-system block, at least a sector),
// never mail: a message resumes after them. Such a run always holds a byte at a multiple of
// this size, so the scan looks for them at those bytes only.
constexpr uint64_t kZeroRun = kSector;
// Bytes kept in front of the unsettled part of a read: the one before a line start, and a
// sector for the first byte of a zero run found at a multiple of the sector size.
constexpr size_t kLookBehind = kSector + 1;

uint64_t RoundUpToSector(uint64_t offset) {
    return offset / kSector * kSector + (offset % kSector != 0 ? kSector : 0);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// "hh:mm" or "h:mm" (":ss" may follow) somewhere in [p, end).
bool HasTime(const char* p, const char* end) {
    for (const char* c = p;
         (c = static_cast<const char*>(std::memchr(c, ':', static_cast<size_t>(end - c)))) !=
         nullptr;
         ++c) {
        if (c > p && IsDigit(c[-1]) && end - c >= 3 && IsDigit(c[1]) && IsDigit(c[2])) {
            return true;
        }
    }
    return false;
}

// Four digits standing alone (not part of a time or a "+0000" zone) somewhere in [p, end).
bool HasYear(const char* p, const char* end) {
    for (const char* c = p; end - c >= 4; ++c) {
        if (IsDigit(c[0]) && IsDigit(c[1]) && IsDigit(c[2]) && IsDigit(c[3]) &&
            (c == p || (!IsDigit(c[-1]) && c[-1] != ':' && c[-1] != '+' && c[-1] != '-')) &&
            (end - c == 4 || (!IsDigit(c[4]) && c[4] != ':'))) {
            return true;
        }
    }
    return false;
}

// A header field line: a name of printable characters, blanks allowed before the colon
// (RFC 5322 section 4.5).
bool IsFieldLine(const char* p, const char* end) {
    const char* c = p;
    while (c < end && c - p < static_cast<std::ptrdiff_t>(kFieldName) && *c > ' ' && *c < 127 &&
           *c != ':') {
        ++c;
    }
    if (c == p) {
        return false;
    }
    while (c < end && (*c == ' ' || *c == '\t')) {
        ++c;
    }
    return c < end && *c == ':';
}

// An RFC 4155 envelope line at p ("From " already matched): a sender token, a date with a time
// and a four-digit year, and a header field line after it.
bool IsEnvelopeLine(const char* p, const char* end) {
    const char* limit = p + std::min<std::ptrdiff_t>(end - p, kEnvelopeLine);
    const char* eol =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(limit - p)));
    if (eol == nullptr || eol - p < 6 || IsBlank(p[5])) {
        return false;
    }
    const char* sender = p + 5;
    while (sender < eol && !IsBlank(*sender)) {
        ++sender;
    }
    return HasTime(sender, eol) && HasYear(sender, eol) && IsFieldLine(eol + 1, end);
}

bool StartsWithByteOrderMark(ByteReader& reader, uint64_t size) {
    if (size < 3) {
        return false;
    }
    std::array<std::byte, 3> head{};
    size_t got = 0;
    while (got < head.size()) {
        const int64_t n = reader.ReadAt(got, std::span(head).subspan(got));
        if (n <= 0) {
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return std::memcmp(head.data(), "\xEF\xBB\xBF", 3) == 0;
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
        head = head.substr(0, HeaderResync::kReach);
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

// Separator search: one pass with large page-aligned reads. Two memchr walks find the
// candidates: '-' for "From -" lines and ':' for the time of an envelope line, bytes base64
// never holds, so attachment bodies pass at memchr speed. A '-' looks back five bytes for
// "From " and one more for the line start; a ':' looks back for its line start. The bytes from
// just before the unsettled part of each read are kept in the buffer's headroom in front of the
// next one, so a separator across a read seam is seen whole and exactly once.
//
// A read that fails is retried sector by sector; the sectors that still fail are zero-filled
// and handed to onDamage, and the scan goes on after them.
//
// Runs of at least kZeroRun zero bytes (unreadable sectors included, as they read as zeros)
// are found by looking at one byte per sector and measured from there, so text passes at the
// cost of one test per 512 bytes.
class CSeparatorScan {
public:
    CSeparatorScan(ByteReader& reader, uint64_t size)
        : m_reader(reader), m_size(size), m_byteOrderMark(StartsWithByteOrderMark(reader, size)) {}

    // Calls onMarker(offset, head) for each separator at or after from, in file order, until it
    // returns false, onDamage(range) for each unreadable range met on the way and onZeroRun(range)
    // for each run of kZeroRun or more zero bytes, in file order, before any separator after
    // the run's start. head holds the bytes read from the separator on: at least kLookAhead of
    // them, or up to the end of the file. The result is false when the buffer could not be
    // allocated.
    template <typename OnMarker, typename OnDamage, typename OnZeroRun>
    bool Run(uint64_t from, OnMarker&& onMarker, OnDamage&& onDamage, OnZeroRun&& onZeroRun) {
        constexpr size_t kCarry = kLookAhead + kLookBehind;
        CAlignedBuffer buffer(kReadSize, kCarry);
        if (!buffer.IsValid()) {
            return false;
        }
        char* const data = buffer.chars();
        // Start one byte early so that the byte before a separator at from is in the window.
        uint64_t base = from == 0 ? 0 : from - 1;
        size_t carried = 0;
        uint64_t settled = from;  // separators before this were reported
        while (base < m_size) {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(kReadSize, m_size - base));
            const size_t n = Fill(base, {buffer.data(), want}, onDamage);
            const bool last = n < want || base + n >= m_size;
            const uint64_t windowStart = base - carried;
            const uint64_t windowEnd = base + n;
            const uint64_t until = last ? windowEnd : windowEnd - kLookAhead;
            Window window{data - carried, windowStart, windowEnd, settled, until};
            if (!EachSeparator(window, last, onMarker, onZeroRun)) {
                return true;
            }
            if (last) {
                break;
            }
            // Keep from a sector before the first unsettled byte to the end of the read.
            const size_t keep = static_cast<size_t>(
                windowEnd - std::max<uint64_t>(windowStart, until - kLookBehind));
            std::memmove(data - keep, data + n - keep, keep);
            carried = keep;
            settled = until;
            base += n;
        }
        return true;
    }

    [[nodiscard]] bool HasByteOrderMark() const { return m_byteOrderMark; }

private:
    // Bytes [start, end) of the file at bytes; separators starting in [from, until) are due.
    struct Window {
        const char* bytes;
        uint64_t start;
        uint64_t end;
        uint64_t from;
        uint64_t until;
        [[nodiscard]] const char* At(uint64_t offset) const { return bytes + (offset - start); }
    };

    // Looks at the bytes at multiples of kSector from the last one looked at up to to (at most
    // until); a zero one is measured to both sides. A run still going at the end of the window
    // is finished in the next one. Called with rising to as the separator walks go on, so that
    // the bytes looked at were just read by them.
    template <typename OnZeroRun>
    void EachZeroRun(const Window& w, uint64_t to, bool last, OnZeroRun& onZeroRun) {
        if (m_runStart != kNone) {
            const uint64_t end = ZeroEnd(w, m_runEnd);
            if (end == w.end && !last) {
                m_runEnd = end;
                return;
            }
            EndZeroRun(end, onZeroRun);
        }
        uint64_t probe = std::max(m_nextProbe, RoundUpToSector(w.from));
        for (; probe < to; probe += kSector) {
            if (*w.At(probe) != '\0') {
                continue;
            }
            // The byte a sector back was no zero (or lies before from): the run starts after it.
            const uint64_t low = std::max(w.start, probe >= kSector ? probe - kSector + 1 : 0);
            m_runStart = probe;
            while (m_runStart > low && *w.At(m_runStart - 1) == '\0') {
                --m_runStart;
            }
            const uint64_t end = ZeroEnd(w, probe + 1);
            if (end == w.end && !last) {
                m_runEnd = end;
                return;
            }
            EndZeroRun(end, onZeroRun);
            probe = m_nextProbe - kSector;
        }
        m_nextProbe = probe;
    }

    template <typename OnZeroRun>
    void EndZeroRun(uint64_t end, OnZeroRun& onZeroRun) {
        if (end - m_runStart >= kZeroRun) {
            onZeroRun(ByteRange{m_runStart, end - m_runStart});
        }
        m_runStart = kNone;
        m_nextProbe = RoundUpToSector(end);
    }

    // The first byte at or after from (within the window) that is not zero; w.end when none.
    static uint64_t ZeroEnd(const Window& w, uint64_t from) {
        const char* p = w.At(from);
        const char* const end = w.At(w.end);
        while (end - p >= 8) {
            uint64_t word = 0;
            std::memcpy(&word, p, sizeof word);
            if (word != 0) {
                break;
            }
            p += 8;
        }
        while (p < end && *p == '\0') {
            ++p;
        }
        return w.start + static_cast<uint64_t>(p - w.bytes);
    }

    // The separators starting in [from, until), each after the zero runs before it.
    template <typename OnMarker, typename OnZeroRun>
    bool EachSeparator(const Window& w, bool last, OnMarker& onMarker, OnZeroRun& onZeroRun) {
        if (w.from >= w.until) {
            EachZeroRun(w, w.until, last, onZeroRun);
            return true;
        }
        const char* dash = w.At(std::min(w.from + 5, w.end));
        const char* const dashEnd = w.At(std::min(w.until + 5, w.end));
        const char* colon = w.At(w.from);
        const char* const colonEnd = w.At(std::min(w.until + kEnvelopeLine, w.end));
        uint64_t d = NextDash(w, dash, dashEnd);
        uint64_t c = NextEnvelope(w, colon, colonEnd);
        while (d != kNone || c != kNone) {
            const uint64_t next = std::min(d, c);
            EachZeroRun(w, next, last, onZeroRun);
            if (!onMarker(next, std::string_view(w.At(next), static_cast<size_t>(w.end - next)))) {
                return false;
            }
            if (next == d) {
                d = NextDash(w, dash, dashEnd);
            } else {
                c = NextEnvelope(w, colon, colonEnd);
            }
        }
        EachZeroRun(w, w.until, last, onZeroRun);
        return true;
    }

    // The next "From -" line start found from a '-' at or after p.
    uint64_t NextDash(const Window& w, const char*& p, const char* end) const {
        while (p < end) {
            const char* hit =
                static_cast<const char*>(std::memchr(p, '-', static_cast<size_t>(end - p)));
            if (hit == nullptr) {
                break;
            }
            p = hit + 1;
            const uint64_t start = w.start + static_cast<uint64_t>(hit - w.bytes) - 5;
            if (std::memcmp(hit - 5, "From ", 5) == 0 && IsLineStart(w, start)) {
                return start;
            }
        }
        p = end;
        return kNone;
    }

    // The next envelope line start found from a ':' at or after p.
    uint64_t NextEnvelope(const Window& w, const char*& p, const char* end) const {
        while (p < end) {
            const char* hit =
                static_cast<const char*>(std::memchr(p, ':', static_cast<size_t>(end - p)));
            if (hit == nullptr) {
                break;
            }
            // One test per line: go on after its end.
            const char* eol =
                static_cast<const char*>(std::memchr(hit, '\n', static_cast<size_t>(end - hit)));
            p = eol == nullptr ? end : eol + 1;
            const uint64_t start = LineStartBefore(w, hit);
            if (start == kNone || start < w.from || start >= w.until || start + 5 >= w.end) {
                continue;
            }
            const char* line = w.At(start);
            if (std::memcmp(line, "From ", 5) == 0 && line[5] != '-' &&
                IsEnvelopeLine(line, w.bytes + (w.end - w.start))) {
                return start;
            }
        }
        p = end;
        return kNone;
    }

    // The start of the line holding hit, when it lies within kEnvelopeLine bytes and the window.
    [[nodiscard]] uint64_t LineStartBefore(const Window& w, const char* hit) const {
        const uint64_t at = w.start + static_cast<uint64_t>(hit - w.bytes);
        const uint64_t low =
            std::max<uint64_t>(w.start, at > kEnvelopeLine ? at - kEnvelopeLine : 0);
        const size_t span = static_cast<size_t>(at - low);
        for (const char* c = hit; c > hit - span;) {
            if (*--c == '\n') {
                return w.start + static_cast<uint64_t>(c - w.bytes) + 1;
            }
        }
        if (low != 0) {
            return kNone;
        }
        return m_byteOrderMark && at >= 3 ? 3 : 0;
    }

    [[nodiscard]] bool IsLineStart(const Window& w, uint64_t start) const {
        return start == 0 || (start > w.start && *w.At(start - 1) == '\n') ||
               (start == 3 && m_byteOrderMark);
    }

    // Reads into whole, retrying a failed read sector by sector; unreadable sectors are zeroed
    // and reported. Returns the bytes filled, fewer than asked only when the file ended early.
    template <typename OnDamage>
    size_t Fill(uint64_t base, std::span<std::byte> into, OnDamage& onDamage) {
        size_t got = 0;
        bool sectorwise = false;  // after a failure the rest of the block goes sector by sector
        while (got < into.size()) {
            if (!sectorwise) {
                const int64_t n = m_reader.ReadAt(base + got, into.subspan(got));
                if (n == 0) {
                    return got;
                }
                if (n > 0) {
                    got += static_cast<size_t>(n);
                    continue;
                }
                sectorwise = true;
                // Go back to the failed sector's start, so that sectors are tried whole.
                got -= static_cast<size_t>(std::min<uint64_t>((base + got) % kSector, got));
            }
            const uint64_t at = base + got;
            const size_t piece =
                static_cast<size_t>(std::min<uint64_t>(kSector - at % kSector, into.size() - got));
            if (!ReadPiece(at, into.subspan(got, piece))) {
                std::memset(into.data() + got, 0, piece);
                onDamage(ByteRange{at, piece});
            }
            got += piece;
        }
        return got;
    }

    bool ReadPiece(uint64_t at, std::span<std::byte> into) {
        for (size_t got = 0; got < into.size();) {
            const int64_t n = m_reader.ReadAt(at + got, into.subspan(got));
            if (n <= 0) {
                return false;
            }
            got += static_cast<size_t>(n);
        }
        return true;
    }

    ByteReader& m_reader;
    uint64_t m_size;
    bool m_byteOrderMark;
    // A zero run found but not yet ended: its first byte, and how far it is known to go.
    uint64_t m_runStart = kNone;
    uint64_t m_runEnd = 0;
    uint64_t m_nextProbe = 0;  // the next byte at a multiple of kSector to look at
};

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
    bool startsAfterDamage = false;  // the open span resumed after zero bytes
    HeadStatus status;               // of the open span
    // Where the open span's header block ends, once looked for, and how far it was looked for.
    uint64_t headerEnd = kNone;
    uint64_t headerSearched = 0;
    size_t nextRun = 0;  // the first zero run not yet weighed for a resync
    bool stopped = false;
    bool first = true;
    CSeparatorScan scan(reader, size);
    const uint64_t textFrom = scan.HasByteOrderMark() ? 3 : 0;  // the mark alone is no text
    const auto onDamage = [&](ByteRange range) {
        if (!m_damage.empty() && m_damage.back().offset + m_damage.back().length == range.offset) {
            m_damage.back().length += range.length;
        } else {
            m_damage.push_back(range);
        }
    };
    const auto beginSpan = [&](uint64_t at, bool separator, bool afterDamage) {
        if (open) {
            AppendSplitSpan({start, at - start, startsAfterDamage}, startSeparator,
                            status.For(at - start));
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
        headerEnd = kNone;
        headerSearched = at;
        open = true;
        return true;
    };
    // True when the open span's header block ended before offset: zero bytes inside a header
    // block are a wiped part of it, and the header lines after them are still that message's.
    const auto headerEndedBefore = [&](uint64_t offset) {
        if (headerEnd == kNone && headerSearched < offset) {
            headerEnd = HeaderResync::FindBlankLine(reader, start, headerSearched, offset);
            headerSearched = offset;
        }
        return headerEnd != kNone && headerEnd <= offset;
    };
    // Weighs the zero runs that start before limit (the next separator or the end of the file):
    // after each one that follows a header block, a message resumes at the next header block
    // start. False when the split was stopped.
    const auto resyncBefore = [&](uint64_t limit) {
        for (; nextRun < m_zeroRuns.size() && m_zeroRuns[nextRun].offset < limit; ++nextRun) {
            const ByteRange run = m_zeroRuns[nextRun];
            const uint64_t after = run.offset + run.length;
            if (!open || run.offset < start || after >= limit || !headerEndedBefore(run.offset)) {
                continue;
            }
            const uint64_t resume = HeaderResync::FindHeaderStart(reader, after, limit);
            if (resume != HeaderResync::kNotFound && !beginSpan(resume, false, true)) {
                return false;
            }
        }
        return true;
    };
    const bool scanned = scan.Run(
        0,
        [&](uint64_t marker, std::string_view head) {
            // Bytes before the first separator that are more than blanks are a message too: one
            // whose separator line was lost, or a message saved on its own.
            if (first) {
                first = false;
                if (marker > textFrom && HoldsText(reader, textFrom, marker) &&
                    !beginSpan(0, false, false)) {
                    stopped = true;
                    return false;
                }
            }
            if (!resyncBefore(marker) || !beginSpan(marker, true, false)) {
                stopped = true;
                return false;
            }
            status = HeadStatus::Of(head);
            return true;
        },
        onDamage, [this](ByteRange run) { m_zeroRuns.push_back(run); });
    if (!scanned) {
        return false;  // no read buffer
    }
    if (stopped) {
        MarkDamagedSpans();
        return true;
    }
    if (first && HoldsText(reader, textFrom, size)) {
        beginSpan(0, false, false);  // no separator at all: the whole file is one message
    }
    if (!resyncBefore(size)) {
        MarkDamagedSpans();
        return true;
    }
    if (open) {
        AppendSplitSpan({start, size - start, startsAfterDamage}, startSeparator,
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
    CSeparatorScan(reader, size)
        .Run(
            from,
            [&](uint64_t marker, std::string_view) {
                found = marker;
                hit = true;
                return false;
            },
            [](ByteRange) {}, [](ByteRange) {});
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
    AppendSplitSpan(span, false, Deleted::Unknown);
}

void MailboxSplitter::AppendSplitSpan(MessageSpan span, bool startsWithSeparator, Deleted deleted) {
    m_spans.push_back(span);
    m_separatorStarts.push_back(startsWithSeparator);
    m_deleted.push_back(deleted);
}

void MailboxSplitter::StopSplitting() {
    m_stopSplitting.store(true, std::memory_order_relaxed);
}

const MessageSpan* MailboxSplitter::GetFirstSpan() const {
    return m_spans.empty() ? nullptr : m_spans.data();
}

int MailboxSplitter::ProgressPercent(uint64_t total, uint64_t done) {
    if (total == 0) {
        return 0;
    }
    if (done >= total) {
        return 100;
    }
    __extension__ using Wide = unsigned __int128;  // done * 100 never overflows here
    return static_cast<int>(static_cast<Wide>(done) * 100 / total);
}

void MailboxSplitter::ReportProgress(int percent) {
    if (m_progress != nullptr) {
        m_progress->OnProgress(percent);
    }
}
