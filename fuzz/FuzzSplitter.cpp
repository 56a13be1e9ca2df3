// The mailbox split over hostile bytes: the spans tile the file after its leading blanks and
// zero bytes, none is empty, a message found again after damage is marked so with its neighbour,
// and reading a few bytes at a time changes nothing. The first byte chooses whether zero bytes
// are strewn in (crash damage) and the read size.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "engine/mailbox/MailboxSplitter.h"
#include "fuzz/FuzzSupport.h"

namespace {

std::vector<MessageSpan> Split(const std::string& data, size_t chunk) {
    CFuzzReader reader(data, chunk);
    MailboxSplitter splitter(nullptr);
    splitter.SplitMailbox(reader, data.size());
    // A message found again after damage starts a span, and it and the one before are damaged.
    const std::vector<MessageSpan>& spans = splitter.Spans();
    for (const MailboxSplitter::Resync& resync : splitter.Resyncs()) {
        const auto found = std::find_if(spans.begin(), spans.end(), [&](const MessageSpan& span) {
            return span.offset == resync.offset;
        });
        FUZZ_CHECK(found != spans.end() && found->damaged && !resync.reason.empty());
        FUZZ_CHECK(found == spans.begin() || std::prev(found)->damaged);
    }
    return spans;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const uint8_t mode = data[0];
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    if ((mode & 1) != 0) {
        // The first few '#' become blocks of zeros, as a crash leaves them.
        std::string damaged;
        int blocks = 0;
        for (const char c : bytes) {
            if (c == '#' && blocks < 16) {
                ++blocks;
                damaged.append(512 + (mode >> 1) * 8u, '\0');
            } else {
                damaged += c;
            }
        }
        bytes = std::move(damaged);
    }
    const std::vector<MessageSpan> spans = Split(bytes, SIZE_MAX);
    uint64_t at = bytes.size();
    if (!spans.empty()) {
        at = spans.front().offset;
        const std::string blanks(" \t\r\n\0", 5);
        const size_t text =
            bytes.find_first_not_of(blanks, bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0);
        FUZZ_CHECK(text >= at);
    }
    for (const MessageSpan& span : spans) {
        FUZZ_CHECK(span.offset == at && span.length > 0);
        at += span.length;
    }
    FUZZ_CHECK(at == bytes.size());
    FUZZ_CHECK(Split(bytes, 1 + mode % 13) == spans);
    return 0;
}
