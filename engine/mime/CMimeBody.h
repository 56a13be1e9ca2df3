#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/mime/CMimeHeader.h"

// Whether a parse decodes and keeps each body's content, or only reads headers and the part
// structure (the message list needs no content; the tree is otherwise the same).
enum class BodyContents { Decode, Skip };

// A MIME body: a header plus either one decoded content or, for a multipart body with a
// boundary that occurs, its preamble as content and an ordered list of child bodies.
//
// Calling order: construct, Parse once on the bytes, then read; Parse appends, so Reset before
// parsing again. The body owns its fields, content and parts and keeps no pointer into the
// parsed bytes. Multipart bodies nested deeper than kMaxNesting levels are not split: they keep
// their whole body as content and count as leaves.
class CMimeBody : public CMimeHeader {
public:
    static constexpr int kMaxNesting = 64;

    void Reset() override;
    // Parses the header and the body that follows it (size bytes at data; data[size] must be
    // readable: pass the text followed by a zero byte). Returns the bytes consumed, or a value
    // below 1 on failure: 0 when the header was cut off (the fields before the bad line are
    // kept, no content), -1 when a content buffer could not be allocated. A missing closing
    // delimiter is no failure: every part up to the end is kept. The epilogue after the closing
    // delimiter is ignored.
    [[nodiscard]] int64_t Parse(const char* data, int64_t size) override {
        return Parse(data, size, BodyContents::Decode);
    }
    [[nodiscard]] int64_t Parse(const char* data, int64_t size, BodyContents contents);

    [[nodiscard]] int64_t ContentLength() const { return static_cast<int64_t>(m_content.size()); }
    [[nodiscard]] bool HasContent() const { return m_hasContent; }
    // The decoded content; m_content keeps a zero byte after it.
    [[nodiscard]] std::string_view Content() const { return m_content; }
    // Copies min(capacity, ContentLength()) bytes, no terminator; returns the count.
    int64_t CopyContent(char* buffer, int64_t capacity) const;

    CMimeBody* AppendPart();
    // Removes every occurrence of part from the parts and destroys it.
    void RemovePart(const CMimeBody* part);
    void RemoveAllParts() { m_parts.clear(); }
    [[nodiscard]] const std::vector<std::unique_ptr<CMimeBody>>& Parts() const { return m_parts; }

    // Appends the leaves of this subtree, depth first, and returns how many. A multipart body is
    // never a leaf (its preamble is not visited) unless the nesting cap kept it whole.
    int64_t CollectLeaves(std::vector<const CMimeBody*>& out) const;
    [[nodiscard]] bool IsText() const { return GetMediaKind() == MediaKind::Text; }
    [[nodiscard]] bool HasName() const { return !NameParameter().empty(); }
    // True for a multipart body that the nesting cap kept whole.
    [[nodiscard]] bool KeptWhole() const { return m_keptWhole; }

private:
    int64_t ParseAt(const char* data, int64_t size, BodyContents contents, int level);
    int64_t StoreContent(const char* data, int64_t size);
    void FreeContent();

    std::string m_content;
    bool m_hasContent = false;
    bool m_keptWhole = false;
    std::vector<std::unique_ptr<CMimeBody>> m_parts;
};
