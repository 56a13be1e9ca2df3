#include "engine/disk/MailCarver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "engine/base/AlignedBuffer.h"
#include "engine/mime/CMimeHeader.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Bytes past the block that a start check may look at: a header block longer than this is
// taken for something else.
constexpr size_t kLookahead = size_t{64} << 10;
constexpr uint64_t kSector = 512;
constexpr size_t kMaxSeparatorLine = 256;
constexpr size_t kMinFields = 3;
// Four control bytes within this many end a message.
constexpr uint64_t kControlWindow = 32;

// Text in a message: printable ASCII, 8-bit bytes (charsets), TAB, LF, CR, FF and ESC
// (ISO-2022-JP switches charsets with it).
constexpr std::array<bool, 256> MakeControlTable() {
    std::array<bool, 256> table{};
    for (int b = 0; b < 0x20; ++b) {
        table[static_cast<size_t>(b)] = true;
    }
    table[0x7F] = true;
    for (const int text : {int{'\t'}, int{'\n'}, int{'\r'}, int{'\f'}, 0x1B}) {
        table[static_cast<size_t>(text)] = false;
    }
    return table;
}
constexpr std::array<bool, 256> kControl = MakeControlTable();

constexpr std::array<bool, 256> MakeStartTable() {
    std::array<bool, 256> table{};
    for (const char c : std::string_view("FXRDMfxrdm")) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}
constexpr std::array<bool, 256> kMayStart = MakeStartTable();

bool IsControl(char c) {
    return kControl[static_cast<unsigned char>(c)];
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

// The length of the separator line at the start of text with its LF, or 0 when there is none:
// "From - " and anything, or "From " + a sender + a date holding a time and a four-digit year.
size_t SeparatorLineLength(std::string_view text) {
    if (!text.starts_with("From ")) {
        return 0;
    }
    const size_t end = text.substr(0, kMaxSeparatorLine).find('\n');
    if (end == std::string_view::npos) {
        return 0;
    }
    const std::string_view line = text.substr(0, end);
    if (std::any_of(line.begin(), line.end(), IsControl)) {
        return 0;
    }
    if (line.starts_with("From - ")) {
        return end + 1;
    }
    const size_t senderEnd = line.find(' ', 5);
    if (senderEnd == 5 || senderEnd == std::string_view::npos) {
        return 0;
    }
    bool time = false;
    bool year = false;
    for (size_t i = senderEnd; i + 4 < line.size() + 1; ++i) {
        if (i + 4 < line.size() && IsDigit(line[i]) && line[i + 1] == ':' && IsDigit(line[i + 2]) &&
            IsDigit(line[i + 3])) {
            time = true;
        }
        if (i + 4 <= line.size() && (line[i] == '1' || line[i] == '2') && IsDigit(line[i + 1]) &&
            IsDigit(line[i + 2]) && IsDigit(line[i + 3]) && (i == 0 || !IsDigit(line[i - 1])) &&
            (i + 4 == line.size() || !IsDigit(line[i + 4]))) {
            year = true;
        }
    }
    return time && year ? end + 1 : 0;
}

// The length of the header block at the start of text up to and with its blank line, when it
// holds at least kMinFields fields and nothing but field lines and their folds; else 0.
size_t HeaderBlockLength(std::string_view text) {
    size_t pos = 0;
    size_t fields = 0;
    while (pos < text.size()) {
        const size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) {
            return 0;  // cut off by the look-ahead: too long, or the range ends
        }
        std::string_view line = text.substr(pos, eol - pos);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        pos = eol + 1;
        if (line.empty()) {
            return fields >= kMinFields ? pos : 0;
        }
        if (std::any_of(line.begin(), line.end(), [](char c) { return IsControl(c); })) {
            return 0;
        }
        if (line.front() == ' ' || line.front() == '\t') {
            if (fields == 0) {
                return 0;
            }
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == 0 || colon == std::string_view::npos || colon > 76) {
            return 0;
        }
        for (size_t i = 0; i < colon; ++i) {
            const auto c = static_cast<unsigned char>(line[i]);
            if (c <= ' ' || c >= 0x7F) {
                return 0;
            }
        }
        ++fields;
    }
    return 0;
}

// Whether a message starts at the start of text (the look-ahead from a line or sector start),
// and how.
bool StartsMessage(std::string_view text, CarveStart& kind) {
    if (text.empty() || !kMayStart[static_cast<unsigned char>(text.front())]) {
        return false;
    }
    size_t header = 0;
    if (const size_t separator = SeparatorLineLength(text); separator > 0) {
        kind = CarveStart::Separator;
        header = separator;
    } else if (StartsWithNoCase(text, "x-mozilla-status:")) {
        kind = CarveStart::MozillaStatus;
    } else if (StartsWithNoCase(text, "return-path:") || StartsWithNoCase(text, "received:") ||
               StartsWithNoCase(text, "delivered-to:") || StartsWithNoCase(text, "message-id:") ||
               StartsWithNoCase(text, "from:")) {
        kind = CarveStart::HeaderBlock;
    } else {
        return false;
    }
    const std::string_view rest = text.substr(header);
    const size_t length = HeaderBlockLength(rest);
    // The parser reads one byte past what it is given; the blank line's LF is that byte.
    if (length == 0 || length >= rest.size()) {
        return false;
    }
    CMimeHeader parsed;
    const auto size = static_cast<int64_t>(length - 1);
    return parsed.Parse(rest.data(), size) > 0 && parsed.Fields().size() >= kMinFields;
}

// Reads the next block on a thread of its own while the current one is scanned, so that the
// work of producing the bytes (decoding a compressed image) and the scan overlap. One read is
// outstanding at a time. Plain reads are not worth it: the hand-off and the bytes arriving from
// another core's cache cost more than the overlap wins.
class BlockReadAhead {
public:
    using Fill = std::function<size_t(uint64_t offset, char* into, size_t size)>;

    explicit BlockReadAhead(Fill fill) : m_fill(std::move(fill)), m_thread([this] { Loop(); }) {}
    BlockReadAhead(const BlockReadAhead&) = delete;
    BlockReadAhead& operator=(const BlockReadAhead&) = delete;
    ~BlockReadAhead() {
        {
            const std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    void Start(uint64_t offset, char* into, size_t size) {
        {
            const std::lock_guard lock(m_mutex);
            m_offset = offset;
            m_into = into;
            m_size = size;
            m_pending = true;
            m_done = false;
        }
        m_changed.notify_all();
    }
    // The count the started read filled.
    size_t Wait() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_done; });
        return m_got;
    }

private:
    void Loop() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_pending || m_quit; });
            if (m_quit) {
                return;
            }
            m_pending = false;
            const uint64_t offset = m_offset;
            char* into = m_into;
            const size_t size = m_size;
            lock.unlock();
            const size_t got = m_fill(offset, into, size);
            lock.lock();
            m_got = got;
            m_done = true;
            m_changed.notify_all();
        }
    }

    Fill m_fill;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_offset = 0;
    char* m_into = nullptr;
    size_t m_size = 0;
    size_t m_got = 0;
    bool m_pending = false;
    bool m_done = false;
    bool m_quit = false;
    std::thread m_thread;  // last: it starts once everything it reads is in place
};

// One scan: a window of one block plus look-ahead over the current range, slid forward. Two
// windows alternate: the next block is read into the other (ahead, while this one is scanned,
// or in turn), behind room for the look-ahead, which is copied there before the switch. Every
// read lands on a page-aligned address.
class Carver {
public:
    Carver(ByteReader& reader, CarveSink& sink, size_t blockSize, CarveReads reads)
        : m_reader(reader),
          m_sink(sink),
          m_reads(reads),
          m_block(std::max<size_t>(blockSize, kSector)),
          m_buffers{CAlignedBuffer(m_block, kLookahead), CAlignedBuffer(m_block, kLookahead)} {}

    CarveResult Run(const std::vector<ByteRange>& ranges) {
        if (!m_buffers[0].IsValid() || !m_buffers[1].IsValid()) {
            m_result.outOfMemory = true;
            return m_result;
        }
        // Without a thread of its own (none could be made) the reads are made in turn.
        try {
            if (m_reads == CarveReads::Ahead) {
                m_readAhead = std::make_unique<BlockReadAhead>(
                    [this](uint64_t offset, char* into, size_t size) {
                        return Fill(offset, into, size);
                    });
            }
        } catch (const std::exception&) {
            m_readAhead.reset();
        }
        for (const ByteRange& range : ranges) {
            if (!Scan(range)) {
                m_result.stopped = true;
                break;
            }
        }
        return m_result;
    }

private:
    // A window: the headroom in front of the aligned read area (itself page-aligned) holds the
    // carried look-ahead, the read area the next block.
    char* Window(size_t index) { return m_buffers[index].chars() - kLookahead; }

    bool Scan(const ByteRange& range) {
        const uint64_t end = range.offset + range.length;
        m_in = false;
        m_prev = '\n';  // a range starts a line
        m_base = range.offset;
        size_t current = 0;
        m_window = Window(current);
        const size_t first = m_block + kLookahead;
        const auto want = static_cast<size_t>(std::min<uint64_t>(first, end - m_base));
        m_length = want == 0 ? 0 : Fill(m_base, m_window, want);
        bool last = m_length < first;
        uint64_t pos = range.offset;
        for (;;) {
            if (m_sink.StopRequested()) {
                return false;
            }
            const uint64_t stop = last ? m_base + m_length : m_base + m_length - kLookahead;
            const uint64_t nextAt = m_base + m_length;
            const size_t nextWant =
                last ? 0 : static_cast<size_t>(std::min<uint64_t>(m_block, end - nextAt));
            char* nextRead = m_buffers[1 - current].chars();
            const bool ahead = nextWant > 0 && m_readAhead != nullptr;
            if (ahead) {
                m_readAhead->Start(nextAt, nextRead, nextWant);
            }
            ScanWindow(pos, stop);
            m_result.scanned += stop - pos;
            m_sink.OnScanned(m_result.scanned);
            pos = stop;
            if (last) {
                if (m_in) {
                    Emit(stop);
                }
                return true;
            }
            size_t got = 0;
            if (ahead) {
                got = m_readAhead->Wait();
            } else if (nextWant > 0) {
                got = Fill(nextAt, nextRead, nextWant);
            }
            char* next = Window(1 - current);
            std::memcpy(next, m_window + (stop - m_base), kLookahead);
            current = 1 - current;
            m_window = next;
            m_base = stop;
            m_length = kLookahead + got;
            last = got < m_block;
        }
    }

    // Reads size bytes at offset into into; a failed read is read again sector by sector and
    // the sectors that still fail are zeros. Fewer bytes only at the end of the source.
    size_t Fill(uint64_t offset, char* into, size_t size) {
        const int64_t got = m_reader.ReadAt(offset, {reinterpret_cast<std::byte*>(into), size});
        if (got >= 0) {
            size_t done = static_cast<size_t>(got);
            // A reader may hand out fewer bytes per call than asked.
            while (got > 0 && done < size) {
                const int64_t more = m_reader.ReadAt(
                    offset + done, {reinterpret_cast<std::byte*>(into + done), size - done});
                if (more <= 0) {
                    if (more < 0) {
                        return done + FillBySector(offset + done, into + done, size - done);
                    }
                    break;
                }
                done += static_cast<size_t>(more);
            }
            return done;
        }
        return FillBySector(offset, into, size);
    }

    size_t FillBySector(uint64_t offset, char* into, size_t size) {
        size_t done = 0;
        while (done < size) {
            const uint64_t at = offset + done;
            const auto piece =
                static_cast<size_t>(std::min<uint64_t>(kSector - at % kSector, size - done));
            size_t got = 0;
            bool failed = false;
            while (got < piece) {
                const int64_t n = m_reader.ReadAt(
                    at + got, {reinterpret_cast<std::byte*>(into + done + got), piece - got});
                if (n < 0) {
                    failed = true;
                    break;
                }
                if (n == 0) {
                    break;
                }
                got += static_cast<size_t>(n);
            }
            if (failed) {
                std::memset(into + done, 0, piece);
                if (!m_result.unreadable.empty() &&
                    m_result.unreadable.back().offset + m_result.unreadable.back().length == at) {
                    m_result.unreadable.back().length += piece;
                } else {
                    m_result.unreadable.push_back({at, piece});
                }
                done += piece;
                continue;
            }
            done += got;
            if (got < piece) {
                break;
            }
        }
        return done;
    }

    [[nodiscard]] std::string_view Ahead(uint64_t at) const {
        const uint64_t windowEnd = m_base + m_length;
        return {m_window + (at - m_base),
                static_cast<size_t>(std::min<uint64_t>(windowEnd - at, kLookahead))};
    }
    [[nodiscard]] char At(uint64_t at) const { return m_window[at - m_base]; }

    void Begin(uint64_t at, CarveStart kind) {
        m_in = true;
        m_start = at;
        m_kind = kind;
        m_controls = 0;
    }

    void Emit(uint64_t end) {
        m_in = false;
        if (end > m_start) {
            m_sink.OnCarved({m_start, end - m_start, m_kind});
        }
    }

    // Scans [pos, stop); the window holds the look-ahead past stop unless last.
    void ScanWindow(uint64_t pos, uint64_t stop) {
        uint64_t line = 0;  // the next line start that may open a message, when at or after pos
        while (pos < stop) {
            if (!m_in) {
                const uint64_t candidate = NextCandidate(pos, stop, line);
                if (candidate >= stop) {
                    m_prev = At(stop - 1);
                    return;
                }
                CarveStart kind{};
                if (StartsMessage(Ahead(candidate), kind)) {
                    Begin(candidate, kind);
                }
                m_prev = At(candidate);
                pos = candidate + 1;
                continue;
            }
            pos = Extend(pos, stop);
        }
    }

    // The first place in [pos, stop) where a message may start: a line start or a sector start
    // whose byte may open one; stop when there is none. Line starts are found through their
    // line ends, many bytes at a time, so text and random bytes pass without a call per line;
    // line holds the one found, kept while it lies ahead.
    [[nodiscard]] uint64_t NextCandidate(uint64_t pos, uint64_t stop, uint64_t& line) const {
        const char* const bytes = m_window - m_base;  // indexed by absolute offset
        if (m_prev == '\n' && MayStart(bytes[pos])) {
            return pos;
        }
        if (line <= pos) {
            line = NextLineCandidate(bytes, pos, stop);
        }
        for (uint64_t sector = (pos + kSector - 1) / kSector * kSector; sector < line;
             sector += kSector) {
            if (MayStart(bytes[sector])) {
                return sector;
            }
        }
        return line;
    }

    static bool MayStart(char c) { return kMayStart[static_cast<unsigned char>(c)]; }

    // The first line start in (pos, stop) whose byte may open a message; stop when none.
    static uint64_t NextLineCandidate(const char* bytes, uint64_t pos, uint64_t stop) {
        uint64_t at = pos;  // line ends are looked for in [at, stop - 1)
#if defined(__SSE2__)
        const __m128i lineEnd = _mm_set1_epi8('\n');
        while (at + 64 < stop) {
            const auto* p = reinterpret_cast<const __m128i*>(bytes + at);
            const __m128i end0 = _mm_cmpeq_epi8(_mm_loadu_si128(p), lineEnd);
            const __m128i end1 = _mm_cmpeq_epi8(_mm_loadu_si128(p + 1), lineEnd);
            const __m128i end2 = _mm_cmpeq_epi8(_mm_loadu_si128(p + 2), lineEnd);
            const __m128i end3 = _mm_cmpeq_epi8(_mm_loadu_si128(p + 3), lineEnd);
            // Most runs of 64 bytes of zeros or random bytes hold no line end at all.
            if (_mm_movemask_epi8(
                    _mm_or_si128(_mm_or_si128(end0, end1), _mm_or_si128(end2, end3))) == 0) {
                at += 64;
                continue;
            }
            const auto bits = [](__m128i ends) {
                return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(ends)));
            };
            uint64_t mask = bits(end0) | bits(end1) << 16 | bits(end2) << 32 | bits(end3) << 48;
            while (mask != 0) {
                const uint64_t next = at + static_cast<uint64_t>(std::countr_zero(mask)) + 1;
                if (MayStart(bytes[next])) {
                    return next;
                }
                mask &= mask - 1;
            }
            at += 64;
        }
#endif
        for (; at + 1 < stop; ++at) {
            if (bytes[at] == '\n' && MayStart(bytes[at + 1])) {
                return at + 1;
            }
        }
        return stop;
    }

    // Runs the open message on from pos to its end or stop; returns where scanning goes on.
    // Only a line end (before a separator) or a control byte can end it, so the bytes between
    // those are passed over many at a time.
    uint64_t Extend(uint64_t pos, uint64_t stop) {
        const char* const bytes = m_window - m_base;  // indexed by absolute offset
        uint64_t at = pos;
#if defined(__SSE2__)
        if (at < stop) {
            if ((m_prev == '\n' && SeparatorStarts(at)) || ControlEnds(at)) {
                return at + 1;
            }
            ++at;
        }
        // Every line end's next byte lies before stop.
        while (at + 16 < stop) {
            for (uint32_t mask = NotableBytes(bytes + at); mask != 0; mask &= mask - 1) {
                const uint64_t i = at + static_cast<uint64_t>(std::countr_zero(mask));
                if (bytes[i] == '\n' ? SeparatorStarts(i + 1) : ControlEnds(i)) {
                    return bytes[i] == '\n' ? i + 2 : i + 1;
                }
            }
            at += 16;
        }
#endif
        char prev = at > pos ? bytes[at - 1] : m_prev;
        for (; at < stop; ++at) {
            if ((prev == '\n' && SeparatorStarts(at)) || ControlEnds(at)) {
                return at + 1;
            }
            prev = bytes[at];
        }
        m_prev = prev;
        return stop;
    }

#if defined(__SSE2__)
    // One bit for each of the 16 bytes at p that is a line end or a control byte.
    static uint32_t NotableBytes(const char* p) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto is = [&v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
        const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);  // <= 0x1F
        const __m128i text =
            _mm_or_si128(_mm_or_si128(is('\t'), is('\n')),
                         _mm_or_si128(_mm_or_si128(is('\f'), is('\r')), is('\x1B')));
        const __m128i control = _mm_or_si128(_mm_andnot_si128(text, low), is('\x7F'));
        return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(control, is('\n'))));
    }
#endif

    // A separator line at at (a line start) ends the open message and starts the next.
    bool SeparatorStarts(uint64_t at) {
        if (At(at) != 'F') {
            return false;
        }
        CarveStart kind{};
        if (!StartsMessage(Ahead(at), kind) || kind != CarveStart::Separator) {
            return false;
        }
        Emit(at);
        Begin(at, kind);
        m_prev = 'F';
        return true;
    }

    // The control byte at at, if it is one; the fourth within kControlWindow bytes ends the
    // open message at the first of them.
    bool ControlEnds(uint64_t at) {
        const char c = At(at);
        if (!IsControl(c)) {
            return false;
        }
        // The last four control bytes' offsets, oldest first after the shift.
        m_control[m_controls % 4] = at;
        ++m_controls;
        if (m_controls < 4) {
            return false;
        }
        const uint64_t oldest = m_control[m_controls % 4];
        if (at - oldest >= kControlWindow) {
            return false;
        }
        Emit(oldest);
        m_prev = c;
        return true;
    }

    ByteReader& m_reader;
    CarveSink& m_sink;
    CarveReads m_reads;
    size_t m_block;
    std::array<CAlignedBuffer, 2> m_buffers;
    std::unique_ptr<BlockReadAhead> m_readAhead;
    CarveResult m_result;
    char* m_window = nullptr;
    uint64_t m_base = 0;    // image offset of m_window[0]
    uint64_t m_length = 0;  // bytes in the window
    char m_prev = '\n';
    bool m_in = false;
    uint64_t m_start = 0;
    CarveStart m_kind = CarveStart::HeaderBlock;
    std::array<uint64_t, 4> m_control{};
    uint64_t m_controls = 0;
};

}  // namespace

CarveResult CarveMessages(ByteReader& reader, const std::vector<ByteRange>& ranges, CarveSink& sink,
                          size_t blockSize, CarveReads reads) {
    Carver carver(reader, sink, blockSize, reads);
    return carver.Run(ranges);
}
