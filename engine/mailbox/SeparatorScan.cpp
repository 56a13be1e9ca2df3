#include "engine/mailbox/SeparatorScan.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/base/AlignedBuffer.h"
#include "engine/mailbox/HeaderResync.h"

namespace {

// Small enough that a block is still in the core's cache when the save writes its messages out
// after the scan; 1 MiB blocks cost the split 4 % and the save 3 %.
constexpr size_t kReadSize = size_t{1} << 19;
// A failed read is retried in pieces of this size, so that only unreadable sectors are lost.
constexpr uint64_t kSector = 512;
// An envelope line is looked for from a ':' back to its line start, at most this far; longer
// "From " lines are taken for body text.
constexpr size_t kEnvelopeLine = 1000;
// Bytes after a ':' the tests may look at: the rest of its line and the header line after it.
constexpr size_t kLookAhead = 2048;
constexpr uint64_t kNone = UINT64_MAX;
// Zero bytes this many in a row are crash damage (a lost file-system block, at least a sector).
// Such a run always holds a byte at a multiple of this size, so the scan looks at those only.
constexpr uint64_t kZeroRun = kSector;
// How far back from a first header field its header lines and the damaged line before them
// are looked at.
constexpr size_t kLookBack = 16 * 1024;
// Bytes kept in front of the unsettled part of a read, for the looks back.
constexpr size_t kLookBehind = kLookBack + 1;
// How far before a time's ':' the "From " of a separator glued to a cut line may stand.
constexpr size_t kGluedFrom = 256;
// A file whose first bytes hold a CR but no LF has CR line ends.
constexpr size_t kLineEndProbe = 64 * 1024;

uint64_t RoundUpToSector(uint64_t offset) {
    return offset / kSector * kSector + (offset % kSector != 0 ? kSector : 0);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

const char* FindByte(const char* p, const char* end, char c) {
    return p < end ? static_cast<const char*>(std::memchr(p, c, static_cast<size_t>(end - p)))
                   : nullptr;
}

// The line at p without its line end (and a CR before a LF); eol is null when the line's end
// lies at or beyond end.
struct Line {
    const char* text;
    const char* eol;   // the line end byte
    const char* stop;  // eol, or the CR before it
};

Line LineAt(const char* p, const char* end, char lineEnd) {
    const char* eol = FindByte(p, end, lineEnd);
    const char* stop = eol;
    if (eol != nullptr && lineEnd == '\n' && eol > p && eol[-1] == '\r') {
        --stop;
    }
    return {p, eol, stop};
}

// The rest of a "From -" line: a date, or else the next line is a header field (as after an
// envelope line), so that "From - the desk of ..." in a body is text.
bool IsDashSeparator(const char* p, const char* end, char lineEnd) {
    const Line line = LineAt(p, std::min(end, p + kEnvelopeLine), lineEnd);
    if (line.eol == nullptr) {
        return false;
    }
    const char* rest = p + 6;
    return (HeaderResync::HasTime(rest, line.stop) && HeaderResync::HasYear(rest, line.stop)) ||
           !HeaderResync::FieldName(line.eol + 1, end).empty();
}

// An RFC 4155 envelope line at p ("From " already matched): a sender token, a date with a time
// and a four-digit year, and a header field line after it.
bool IsEnvelopeLine(const char* p, const char* end, char lineEnd) {
    const Line line = LineAt(p, std::min(end, p + kEnvelopeLine), lineEnd);
    if (line.eol == nullptr || line.eol - p < 6 || IsBlank(p[5]) || p[5] == '-') {
        return false;
    }
    const char* sender = p + 5;
    while (sender < line.eol && !IsBlank(*sender)) {
        ++sender;
    }
    return HeaderResync::HasTime(sender, line.eol) && HeaderResync::HasYear(sender, line.eol) &&
           !HeaderResync::FieldName(line.eol + 1, end).empty();
}

bool ReadHead(ByteReader& reader, uint64_t size, std::span<std::byte> into, size_t& got) {
    got = 0;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(size, into.size()));
    while (got < want) {
        const int64_t n = reader.ReadAt(got, into.subspan(got, want - got));
        if (n <= 0) {
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// Bytes [start, end) of the file at bytes; the ':' in [from, until) are due.
struct SeparatorScan::Window {
    const char* bytes;
    uint64_t start;
    uint64_t end;
    uint64_t from;
    uint64_t until;
    [[nodiscard]] const char* At(uint64_t offset) const { return bytes + (offset - start); }
    [[nodiscard]] uint64_t Offset(const char* p) const {
        return start + static_cast<uint64_t>(p - bytes);
    }
};

SeparatorScan::SeparatorScan(ByteReader& reader, uint64_t size)
    : m_reader(reader), m_size(size), m_byteOrderMark(false) {
    std::array<std::byte, 3> mark{};
    size_t got = 0;
    ReadHead(reader, size, mark, got);
    m_byteOrderMark = got == 3 && std::memcmp(mark.data(), "\xEF\xBB\xBF", 3) == 0;
    CAlignedBuffer probe(kLineEndProbe);
    if (probe.IsValid()) {
        ReadHead(reader, size, {probe.data(), probe.size()}, got);
        const char* const end = probe.chars() + got;
        if (FindByte(probe.chars(), end, '\n') == nullptr &&
            FindByte(probe.chars(), end, '\r') != nullptr) {
            m_lineEnd = '\r';
        }
    }
}

bool SeparatorScan::Run(uint64_t from, SeparatorScanSink& sink) {
    constexpr size_t kCarry = kLookAhead + kLookBehind;
    CAlignedBuffer buffer(kReadSize, kCarry);
    if (!buffer.IsValid()) {
        return false;
    }
    m_reportFrom = from;
    char* const data = buffer.chars();
    // Start one byte early so that the byte before a separator at from is in the window.
    uint64_t base = from == 0 ? 0 : from - 1;
    size_t carried = 0;
    uint64_t settled = from;  // the ':' before this were looked at
    uint64_t passed = from;   // the bytes before this went to OnSettled
    while (base < m_size) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(kReadSize, m_size - base));
        const size_t n = Fill(base, buffer.data(), want, sink);
        const bool last = n < want || base + n >= m_size;
        const uint64_t windowStart = base - carried;
        const uint64_t windowEnd = base + n;
        const uint64_t until = last ? windowEnd : windowEnd - kLookAhead;
        const Window window{data - carried, windowStart, windowEnd, settled, until};
        if (!EachMark(window, last, sink)) {
            return true;
        }
        // Marks are found at most kLookBehind before a ':', so the bytes the next window drops
        // are settled.
        const uint64_t kept =
            last ? windowEnd : std::max<uint64_t>(windowStart, until - kLookBehind);
        if (kept > passed) {
            sink.OnSettled(passed, {reinterpret_cast<const std::byte*>(window.At(passed)),
                                    static_cast<size_t>(kept - passed)});
            passed = kept;
        }
        if (last) {
            break;
        }
        // Keep from kLookBehind before the first unsettled byte to the end of the read.
        const size_t keep = static_cast<size_t>(windowEnd - kept);
        std::memmove(data - keep, data + n - keep, keep);
        carried = keep;
        settled = until;
        base += n;
    }
    return true;
}

bool SeparatorScan::EachMark(const Window& w, bool last, SeparatorScanSink& sink) {
    const char* p = w.At(w.from);
    const char* const end = w.At(std::max(w.from, w.until));
    for (const char* hit; (hit = FindByte(p, end, ':')) != nullptr; p = hit + 1) {
        if (!OnColon(w, hit, sink, last)) {
            return false;
        }
    }
    EachZeroRun(w, w.until, last, sink);
    return true;
}

bool SeparatorScan::OnColon(const Window& w, const char* hit, SeparatorScanSink& sink, bool last) {
    const uint64_t at = w.Offset(hit);
    const char* const windowEnd = w.At(w.end);
    // A line is weighed at its first ':'; the later ones on it only check that no line end came
    // between, and whether a time's ':' ends a separator glued to a cut line.
    bool newLine = true;
    const char* lastColonLineEnd = nullptr;  // the end of the line of the last ':' weighed
    if (m_lastColon != kNone && m_lastColon >= w.start && m_lastColon < at) {
        lastColonLineEnd = FindByte(w.At(m_lastColon), hit, m_lineEnd);
        newLine = lastColonLineEnd != nullptr;
    }
    ScanMark mark;
    if (!newLine) {
        if (!m_lineIsField && GluedSeparator(w, hit, mark)) {
            return Report(w, mark, sink, last);
        }
        return true;
    }
    m_lastColon = at;
    m_lineIsField = false;
    const uint64_t lineStart = LineStartBefore(w, at, kEnvelopeLine);
    if (lineStart != kNone && w.end - lineStart > 5 &&
        std::memcmp(w.At(lineStart), "From ", 5) == 0) {
        if (IsSeparatorLine(w, lineStart)) {
            mark.offset = lineStart;
            return Report(w, mark, sink, last);
        }
    }
    // The field name before the ':', blanks allowed before it (RFC 5322 section 4.5).
    const char* nameEnd = hit;
    while (nameEnd > w.bytes && (nameEnd[-1] == ' ' || nameEnd[-1] == '\t')) {
        --nameEnd;
    }
    const char* name = nameEnd;
    while (name > w.bytes && name[-1] > ' ' && name[-1] < 127 && name[-1] != ':' &&
           nameEnd - name < 256) {
        --name;
    }
    const uint64_t nameAt = w.Offset(name);
    const bool atLineStart = name < nameEnd && IsLineStart(w, nameAt);
    m_lineIsField = atLineStart;
    if (!atLineStart) {
        // Glued to the end of damage: a byte that no text or field name runs into.
        const bool glued =
            name < nameEnd && name > w.bytes &&
            (HeaderResync::IsDamageByte(name[-1]) || static_cast<unsigned char>(name[-1]) >= 0x80);
        if (!glued && GluedSeparator(w, hit, mark)) {
            return Report(w, mark, sink, last);
        }
        if (!glued) {
            return true;
        }
    } else if (nameAt > w.start && name[-1] == m_lineEnd && lastColonLineEnd != name - 1) {
        // A "From -" line without a date before this field line is a separator. (A line
        // holding a ':' was weighed at it already.)
        const uint64_t start = LineStartBefore(w, nameAt - 1, kEnvelopeLine);
        if (start != kNone && nameAt - start > 6 && std::memcmp(w.At(start), "From -", 6) == 0 &&
            IsSeparatorLine(w, start)) {
            mark.offset = start;
            return Report(w, mark, sink, last);
        }
    }
    if (!HeaderResync::IsFirstFieldName({name, static_cast<size_t>(nameEnd - name)})) {
        return true;
    }
    // A header block opens here only when another header line follows.
    const Line line = LineAt(hit, windowEnd, m_lineEnd);
    if (line.eol == nullptr) {
        return true;
    }
    const Line next = LineAt(line.eol + 1, windowEnd, m_lineEnd);
    if (!HeaderResync::IsHeaderLine(line.eol + 1, next.eol != nullptr ? next.stop : windowEnd)) {
        return true;
    }
    if (!atLineStart) {
        // Glued to the end of zero bytes or garbage.
        const char* damage = name - 1;
        while (damage > w.bytes && name - damage < static_cast<std::ptrdiff_t>(kLookBack) &&
               damage[-1] != m_lineEnd) {
            --damage;
        }
        mark.separator = false;
        mark.cause = ResyncCause::DamagedBytes;
        mark.offset = nameAt;
        mark.damage = {w.Offset(damage), static_cast<uint64_t>(name - damage)};
        m_judgedTo = w.Offset(line.eol + 1);
        return Report(w, mark, sink, last);
    }
    if (AfterDamage(w, nameAt, mark)) {
        return Report(w, mark, sink, last);
    }
    m_judgedTo = std::max(m_judgedTo, w.Offset(line.eol + 1));
    return true;
}

bool SeparatorScan::AfterDamage(const Window& w, uint64_t lineStart, ScanMark& mark) {
    const uint64_t low = std::max(w.start, lineStart > kLookBack ? lineStart - kLookBack : 0);
    uint64_t first = lineStart;  // the first header line that opens a message, so far
    uint64_t line = lineStart;
    while (line > low && line > m_judgedTo) {
        const uint64_t prevEnd = line - 1;  // its line end byte
        uint64_t prevStart = LineStartBefore(w, prevEnd, kLookBack);
        const bool whole = prevStart != kNone;
        prevStart = whole ? prevStart : low;
        const char* const text = w.At(prevStart);
        const char* stop = w.At(prevEnd);
        if (m_lineEnd == '\n' && stop > text && stop[-1] == '\r') {
            --stop;
        }
        const char* firstDamage = std::find_if(text, stop, HeaderResync::IsDamageByte);
        if (whole && firstDamage == stop && HeaderResync::IsHeaderLine(text, stop)) {
            if (HeaderResync::IsFirstFieldName(HeaderResync::FieldName(text, stop))) {
                first = prevStart;
            }
            line = prevStart;
            continue;
        }
        // The line before the header lines: damage, a damaged separator, or text.
        if (firstDamage != stop) {
            const char* lastDamage = stop;
            while (!HeaderResync::IsDamageByte(lastDamage[-1])) {
                --lastDamage;
            }
            mark.separator = false;
            mark.cause = ResyncCause::DamagedBytes;
            mark.offset = first;
            mark.damage = {w.Offset(firstDamage), static_cast<uint64_t>(lastDamage - firstDamage)};
            return true;
        }
        // Thunderbird writes X-Mozilla-Status right after its separator: a damaged one is
        // told from an escaped ">From - " line quoted in a body by that field.
        const char* const after = w.At(line);
        if (whole && HeaderResync::IsDamagedSeparator(text, stop) &&
            HeaderResync::IsMozillaStatusName(HeaderResync::FieldName(after, w.At(w.end))) &&
            !IsSeparatorLine(w, prevStart)) {
            mark.separator = false;
            mark.cause = ResyncCause::DamagedSeparator;
            mark.offset = prevStart;
            return true;
        }
        return false;
    }
    return false;
}

bool SeparatorScan::GluedSeparator(const Window& w, const char* colon, ScanMark& mark) const {
    // Only a time's ':' (h:mm) can end the date of a separator line.
    const char* const windowEnd = w.At(w.end);
    if (colon == w.bytes || !IsDigit(colon[-1]) || windowEnd - colon < 3 || !IsDigit(colon[1]) ||
        !IsDigit(colon[2])) {
        return false;
    }
    const char* const low = colon - std::min<std::ptrdiff_t>(colon - w.bytes, kGluedFrom);
    for (const char* from = colon - 5; from >= low; --from) {
        if (*from == m_lineEnd) {
            return false;  // no "From " on this line before the time
        }
        if (*from != 'F' || std::memcmp(from, "From ", 5) != 0) {
            continue;
        }
        const uint64_t at = w.Offset(from);
        if (IsLineStart(w, at)) {
            return false;  // a whole line, weighed as such
        }
        // After a blank or a '>' it is text quoting a separator ("see From - ...", an escaped
        // ">From - "); a line cut short runs into it with any other byte.
        if (from[-1] == ' ' || from[-1] == '\t' || from[-1] == '>') {
            return false;
        }
        const Line line = LineAt(from, windowEnd, m_lineEnd);
        if (line.eol == nullptr) {
            return false;
        }
        const char* date = from + 5;
        if (*date == '-') {
            ++date;
        } else {
            while (date < line.stop && !IsBlank(*date)) {
                ++date;  // the sender of an envelope line
            }
        }
        const char* const nextEnd = windowEnd;
        if (!HeaderResync::HasTime(date, line.stop) || !HeaderResync::HasYear(date, line.stop) ||
            !HeaderResync::IsFieldAfterSeparator(HeaderResync::FieldName(line.eol + 1, nextEnd))) {
            return false;
        }
        mark.separator = false;
        mark.offset = at;
        mark.cause = ResyncCause::CutMessage;
        if (from > w.bytes && HeaderResync::IsDamageByte(from[-1])) {
            // Glued to zero bytes or garbage rather than to a cut line.
            const char* damage = from - 1;
            while (damage > w.bytes && HeaderResync::IsDamageByte(damage[-1])) {
                --damage;
            }
            mark.cause = ResyncCause::DamagedBytes;
            mark.damage = {w.Offset(damage), static_cast<uint64_t>(from - damage)};
        }
        return true;
    }
    return false;
}

bool SeparatorScan::Report(const Window& w, ScanMark mark, SeparatorScanSink& sink, bool last) {
    if (mark.offset < m_reportFrom || (m_anyMark && mark.offset <= m_lastMark)) {
        return true;
    }
    EachZeroRun(w, mark.offset, last, sink);
    mark.head = {w.At(mark.offset), static_cast<size_t>(w.end - mark.offset)};
    // The header lines right after a message's first line are its own.
    const char* const eol = FindByte(mark.head.data(), w.At(w.end), m_lineEnd);
    if (eol != nullptr) {
        m_judgedTo = std::max(m_judgedTo, w.Offset(eol) + 1);
    }
    m_lastMark = mark.offset;
    m_anyMark = true;
    return sink.OnMark(mark);
}

bool SeparatorScan::IsSeparatorLine(const Window& w, uint64_t start) const {
    const char* const line = w.At(start);
    const char* const end = w.At(w.end);
    if (end - line < 6 || std::memcmp(line, "From ", 5) != 0) {
        return false;
    }
    return line[5] == '-' ? IsDashSeparator(line, end, m_lineEnd)
                          : IsEnvelopeLine(line, end, m_lineEnd);
}

uint64_t SeparatorScan::LineStartBefore(const Window& w, uint64_t at, size_t reach) const {
    const uint64_t low = std::max<uint64_t>(w.start, at > reach ? at - reach : 0);
    const char* const stop = w.At(low);
    for (const char* c = w.At(at); c > stop;) {
        if (*--c == m_lineEnd) {
            return w.Offset(c) + 1;
        }
    }
    if (low != 0) {
        return kNone;
    }
    return m_byteOrderMark && at >= 3 ? 3 : 0;
}

bool SeparatorScan::IsLineStart(const Window& w, uint64_t start) const {
    return start == 0 || (start > w.start && *w.At(start - 1) == m_lineEnd) ||
           (start == 3 && m_byteOrderMark);
}

void SeparatorScan::EachZeroRun(const Window& w, uint64_t to, bool last, SeparatorScanSink& sink) {
    to = std::min(to, w.until);
    const auto zeroEnd = [&w](uint64_t from) {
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
        return w.Offset(p);
    };
    const auto endRun = [&](uint64_t end) {
        if (end - m_runStart >= kZeroRun) {
            sink.OnZeroRun(ByteRange{m_runStart, end - m_runStart});
        }
        m_runStart = kNone;
        m_nextProbe = RoundUpToSector(end);
    };
    if (m_runStart != kNone) {
        const uint64_t end = zeroEnd(std::max(m_runEnd, w.start));
        if (end == w.end && !last) {
            m_runEnd = end;
            return;
        }
        endRun(end);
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
        const uint64_t end = zeroEnd(probe + 1);
        if (end == w.end && !last) {
            m_runEnd = end;
            return;
        }
        endRun(end);
        probe = m_nextProbe - kSector;
    }
    m_nextProbe = std::max(m_nextProbe, probe);
}

size_t SeparatorScan::Fill(uint64_t base, std::byte* into, size_t size, SeparatorScanSink& sink) {
    size_t got = 0;
    bool sectorwise = false;  // after a failure the rest of the block goes sector by sector
    while (got < size) {
        if (!sectorwise) {
            const int64_t n = m_reader.ReadAt(base + got, {into + got, size - got});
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
            static_cast<size_t>(std::min<uint64_t>(kSector - at % kSector, size - got));
        if (!ReadPiece(at, into + got, piece)) {
            std::memset(into + got, 0, piece);
            sink.OnUnreadable(ByteRange{at, piece});
        }
        got += piece;
    }
    return got;
}

bool SeparatorScan::ReadPiece(uint64_t at, std::byte* into, size_t size) {
    for (size_t got = 0; got < size;) {
        const int64_t n = m_reader.ReadAt(at + got, {into + got, size - got});
        if (n <= 0) {
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}
