#include "engine/base/DamagedDiskReader.h"

#include <algorithm>
#include <cstring>

#include "engine/base/ReadFully.h"

int64_t DamagedDiskReader::ReadAt(uint64_t offset, std::span<std::byte> into) {
    size_t filled = 0;
    while (filled < into.size()) {
        const int64_t n = m_source.ReadAt(offset + filled, into.subspan(filled));
        if (n == 0) {
            return static_cast<int64_t>(filled);  // the end of the source
        }
        if (n > 0) {
            filled += static_cast<size_t>(n);
            continue;
        }
        // The rest of the request, one sector at a time: only what still fails goes missing.
        while (filled < into.size()) {
            const uint64_t at = offset + filled;
            const uint64_t inFile = at - m_source.FileStartAt(at);
            const auto piece = static_cast<size_t>(
                std::min<uint64_t>(kSectorSize - inFile % kSectorSize, into.size() - filled));
            const int64_t got = ReadFully(m_source, at, into.subspan(filled, piece));
            if (got < 0) {
                std::memset(into.data() + filled, 0, piece);
                Record({at, piece});
                filled += piece;
                continue;
            }
            filled += static_cast<size_t>(got);
            if (static_cast<size_t>(got) < piece) {
                return static_cast<int64_t>(filled);  // the end of the source
            }
        }
    }
    return static_cast<int64_t>(filled);
}

void DamagedDiskReader::Record(ByteRange range) {
    // Met in file order nearly always; a range read again (two messages share a block) is
    // already in the list.
    if (!m_damage.empty() && range.offset >= m_damage.back().offset) {
        ByteRange& last = m_damage.back();
        if (range.offset <= last.offset + last.length) {
            last.length =
                std::max(last.offset + last.length, range.offset + range.length) - last.offset;
            return;
        }
        m_damage.push_back(range);
        return;
    }
    m_damage = Merged(std::move(m_damage), {range});
}

uint64_t DamagedDiskReader::UnreadableIn(uint64_t offset, uint64_t length) const {
    uint64_t unread = 0;
    const uint64_t end = offset + length;
    for (const ByteRange& range : m_damage) {
        const uint64_t low = std::max(offset, range.offset);
        const uint64_t high = std::min(end, range.offset + range.length);
        unread += high > low ? high - low : 0;
    }
    return unread;
}

std::vector<ByteRange> DamagedDiskReader::Merged(std::vector<ByteRange> ranges,
                                                 const std::vector<ByteRange>& more) {
    ranges.insert(ranges.end(), more.begin(), more.end());
    std::sort(ranges.begin(), ranges.end(),
              [](const ByteRange& a, const ByteRange& b) { return a.offset < b.offset; });
    std::vector<ByteRange> merged;
    for (const ByteRange& range : ranges) {
        if (!merged.empty() && range.offset <= merged.back().offset + merged.back().length) {
            ByteRange& last = merged.back();
            last.length =
                std::max(last.offset + last.length, range.offset + range.length) - last.offset;
        } else {
            merged.push_back(range);
        }
    }
    return merged;
}
