#include "engine/mailbox/MailboxSplitter.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/base/AlignedBuffer.h"

namespace {

constexpr char kMarker[] = "From -";
constexpr size_t kMarkerSize = 6;
constexpr size_t kReadSize = size_t{1} << 20;
// Bytes kept from the previous read: the five before a '-' plus the one before the "F".
constexpr size_t kCarry = kMarkerSize;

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

// Separator search: one pass with large page-aligned reads. memchr looks for the '-' (a byte
// base64 never holds, so attachment bodies pass at memchr speed) and each hit looks back five
// bytes for "From " and one more for the line start. The last kCarry bytes of each read are
// kept in the buffer's headroom in front of the next one, so a separator across a read seam
// is seen whole and exactly once.
class CMarkerScan {
public:
    CMarkerScan(ByteReader& reader, uint64_t size)
        : m_reader(reader), m_size(size), m_byteOrderMark(StartsWithByteOrderMark(reader, size)) {}

    // Calls onMarker(offset) for each separator at or after from, in file order, until it
    // returns false. The result is false when a read failed before the end of the file.
    template <typename OnMarker>
    bool Run(uint64_t from, OnMarker&& onMarker) {
        CAlignedBuffer buffer(kReadSize, kCarry);
        if (!buffer.IsValid()) {
            return false;
        }
        char* const data = buffer.chars();
        // The look-back reads the byte before a separator at offset 0 too (and ignores it):
        // give it a defined value.
        std::memset(data - kCarry, 0, kCarry);
        size_t carried = static_cast<size_t>(std::min<uint64_t>(kCarry, from));
        for (size_t got = 0; got < carried;) {
            const int64_t n = m_reader.ReadAt(from - carried + got,
                                              {buffer.data() - carried + got, carried - got});
            if (n <= 0) {
                return false;
            }
            got += static_cast<size_t>(n);
        }
        for (uint64_t base = from; base < m_size;) {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(kReadSize, m_size - base));
            const int64_t got = m_reader.ReadAt(base, {buffer.data(), want});
            if (got <= 0) {
                return false;
            }
            const size_t n = static_cast<size_t>(got);
            for (const char* p = data; (p = static_cast<const char*>(std::memchr(
                                            p, '-', static_cast<size_t>(data + n - p)))) != nullptr;
                 ++p) {
                const uint64_t dash = base + static_cast<uint64_t>(p - data);
                if (dash < from + kMarkerSize - 1 || std::memcmp(p - 5, kMarker, 5) != 0) {
                    continue;
                }
                const uint64_t start = dash - 5;
                if (IsLineStart(start, p[-6]) && !onMarker(start)) {
                    return true;
                }
            }
            // Keep the last bytes seen (which may include older carried ones after a short read).
            const size_t keep = std::min(kCarry, carried + n);
            std::memmove(data - keep, data + n - keep, keep);
            carried = keep;
            base += n;
        }
        return true;
    }

private:
    [[nodiscard]] bool IsLineStart(uint64_t start, char before) const {
        return start == 0 || before == '\n' || (start == 3 && m_byteOrderMark);
    }

    ByteReader& m_reader;
    uint64_t m_size;
    bool m_byteOrderMark;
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
    bool open = false;  // a span has started and waits for its end
    uint64_t start = 0;
    bool stopped = false;
    CMarkerScan scan(reader, size);
    scan.Run(0, [&](uint64_t marker) {
        if (open) {
            AppendSpan({start, marker - start});
            open = false;
            if (IsStopped()) {
                stopped = true;
                return false;
            }
        }
        ReportProgress(ProgressPercent(size, marker));
        if (IsStopped()) {
            stopped = true;
            return false;
        }
        start = marker;
        open = true;
        return true;
    });
    if (stopped) {
        return true;
    }
    if (open) {
        // The last span, or the one a failed read left open, runs to the end of the file.
        AppendSpan({start, size - start});
    } else if (m_spans.empty()) {
        ReportProgress(0);
    }
    return true;
}

bool MailboxSplitter::FindMarker(const FileHandle& file, uint64_t from, uint64_t& found) {
    CFileReader reader(file);
    return FindMarker(reader, FileSize(file), from, found);
}

bool MailboxSplitter::FindMarker(ByteReader& reader, uint64_t size, uint64_t from,
                                 uint64_t& found) {
    bool hit = false;
    CMarkerScan(reader, size).Run(from, [&](uint64_t marker) {
        found = marker;
        hit = true;
        return false;
    });
    return hit;
}

void MailboxSplitter::AppendSpan(MessageSpan span) {
    m_spans.push_back(span);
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
