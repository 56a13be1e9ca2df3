#include "engine/disk/MessageKey.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "engine/base/ReadFully.h"
#include "engine/mime/CMimeHeader.h"

namespace {

constexpr size_t kHeaderRead = size_t{64} << 10;
constexpr size_t kBodyBlock = size_t{64} << 10;
constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// FNV-1a over the bytes given, holding back a run of blanks until something follows it, so
// that trailing blanks never count.
class BodyHash {
public:
    void Add(std::string_view bytes) {
        for (const char c : bytes) {
            if (IsBlank(c)) {
                m_pending.push_back(c);
                continue;
            }
            for (const char blank : m_pending) {
                Mix(blank);
            }
            m_pending.clear();
            Mix(c);
        }
    }
    [[nodiscard]] uint64_t Value() const { return m_hash; }

private:
    void Mix(char c) {
        m_hash ^= static_cast<unsigned char>(c);
        m_hash *= kFnvPrime;
    }
    uint64_t m_hash = kFnvOffset;
    std::string m_pending;
};

}  // namespace

std::string MessageIdentity(const MessageKey& key) {
    return key.messageId.empty() ? "#" + std::to_string(key.headerHash) : key.messageId;
}

MessageKey ReadMessageKey(ByteReader& reader, const MessageSpan& span) {
    MessageKey key;
    std::vector<char> head(static_cast<size_t>(std::min<uint64_t>(span.length, kHeaderRead)) + 1);
    const int64_t got = ReadFully(reader, span.offset,
                                  {reinterpret_cast<std::byte*>(head.data()), head.size() - 1});
    if (got < 0) {
        return key;
    }
    std::string_view text(head.data(), static_cast<size_t>(got));
    size_t skip = 0;
    if (text.starts_with("From ")) {
        const size_t eol = text.find('\n');
        skip = eol == std::string_view::npos ? text.size() : eol + 1;
    }
    CMimeHeader header;
    const int64_t consumed =
        header.Parse(text.data() + skip, static_cast<int64_t>(text.size() - skip));
    if (const char* id = header.FieldValue("Message-ID"); id != nullptr) {
        std::string_view value(id);
        while (!value.empty() && IsBlank(value.front())) {
            value.remove_prefix(1);
        }
        while (!value.empty() && IsBlank(value.back())) {
            value.remove_suffix(1);
        }
        key.messageId = value;
    }
    BodyHash headerHash;
    headerHash.Add(
        text.substr(skip, consumed > 0 ? static_cast<size_t>(consumed) : text.size() - skip));
    key.headerHash = headerHash.Value();
    // A header with no end inside what was read leaves the body empty.
    const uint64_t bodyStart = consumed > 0 ? skip + static_cast<uint64_t>(consumed) : span.length;
    BodyHash hash;
    uint64_t pos = std::min(bodyStart, span.length);
    // The body's first bytes came with the head: only the rest is read.
    if (pos < text.size()) {
        hash.Add(text.substr(static_cast<size_t>(pos)));
        pos = text.size();
    }
    std::vector<std::byte> block(
        pos < span.length ? static_cast<size_t>(std::min<uint64_t>(kBodyBlock, span.length - pos))
                          : 0);
    while (pos < span.length) {
        const auto want = static_cast<size_t>(std::min<uint64_t>(kBodyBlock, span.length - pos));
        const int64_t n = ReadFully(reader, span.offset + pos, {block.data(), want});
        if (n <= 0) {
            return key;
        }
        hash.Add({reinterpret_cast<const char*>(block.data()), static_cast<size_t>(n)});
        pos += static_cast<uint64_t>(n);
    }
    key.bodyHash = hash.Value();
    key.valid = true;
    return key;
}
