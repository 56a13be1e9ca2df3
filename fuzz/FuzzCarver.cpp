// The mail carver over hostile bytes: every span lies inside the input, is not empty and does
// not overlap the next; neither the read size nor the block size changes the result; the
// duplicate check reads every span. The first byte chooses the read size and whether '#'
// bytes become runs of zeros (a disk's unused sectors).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/disk/MailCarver.h"
#include "engine/disk/MessageKey.h"
#include "fuzz/FuzzSupport.h"

namespace {

class CCollect final : public CarveSink {
public:
    void OnCarved(const CarvedSpan& span) override { spans.push_back(span); }
    std::vector<CarvedSpan> spans;
};

std::vector<CarvedSpan> Carve(const std::string& data, size_t chunk, size_t block) {
    CFuzzReader reader(data, chunk);
    CCollect sink;
    (void)CarveMessages(reader, {{0, data.size()}}, sink, block);
    return sink.spans;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const uint8_t mode = data[0];
    std::string bytes;
    for (size_t i = 1; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if ((mode & 1) != 0 && c == '#') {
            bytes.append(64 + (mode >> 4) * 32u, '\0');
        } else {
            bytes += c;
        }
    }
    const std::vector<CarvedSpan> spans = Carve(bytes, SIZE_MAX, kCarveBlockSize);
    uint64_t end = 0;
    for (const CarvedSpan& span : spans) {
        FUZZ_CHECK(span.length > 0 && span.offset >= end);
        end = span.offset + span.length;
        FUZZ_CHECK(end <= bytes.size());
        CFuzzReader reader(bytes, SIZE_MAX);
        (void)ReadMessageKey(reader, {span.offset, span.length, false});
    }
    const size_t chunk = 1 + ((mode >> 1) & 7) * 3;
    FUZZ_CHECK(Carve(bytes, chunk, 512) == spans);
    return 0;
}
