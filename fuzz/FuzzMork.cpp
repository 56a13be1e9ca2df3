// The Mork reader over hostile bytes: every table names rows that exist, and reading only the
// message table (as the message index does) gives the rows a full read's message table holds.
#include <cstdlib>
#include <string>

#include "engine/indexes/MessageIndex.h"
#include "engine/indexes/MorkDocument.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const MorkDocument whole = MorkDocument::Read(bytes, {});
    for (const MorkDocument::Table& table : whole.Tables()) {
        for (const uint32_t row : table.rows) {
            if (row >= whole.Rows().size()) {
                std::abort();
            }
        }
    }
    const MessageIndex index = ReadMessageIndexBytes(bytes);
    if (!index.ok) {
        return 0;
    }
    const uint32_t scope = whole.FindName("ns:msg:db:row:scope:msgs:all");
    const uint32_t kind = whole.FindName("ns:msg:db:table:kind:msgs");
    size_t expected = 0;
    for (const MorkDocument::Table& table : whole.Tables()) {
        if (table.scope == scope && table.kind == kind && kind != MorkDocument::kNoName) {
            for (const uint32_t row : table.rows) {
                if (whole.Rows()[row].scope != scope) {
                    continue;
                }
                if (expected >= index.messages.size() ||
                    index.messages[expected].key != whole.Rows()[row].id) {
                    std::abort();
                }
                ++expected;
            }
        }
    }
    if (expected != index.messages.size()) {
        std::abort();
    }
    for (const IndexedMessage& message : index.messages) {
        (void)message.SubjectText();
        (void)message.FromText();
        (void)message.DateText();
    }
    return 0;
}
