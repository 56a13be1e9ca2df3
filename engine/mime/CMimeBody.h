#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/mime/CMimeHeader.h"

// Whether a parse decodes and keeps each body's content, or only reads headers and the part
// structure (the message list needs no content; the tree is otherwise the same).
// DecodeWithMessages decodes and, for a message attached to this one, keeps its bytes as content
// besides opening it, so that the attached message can be handed out as a file; messages inside
// it are parsed with Decode, so memory stays within twice the message.
enum class BodyContents { Decode, Skip, DecodeWithMessages };

// A MIME body: a header plus either one decoded content or, for a multipart body with a
// boundary that occurs, its preamble as content and an ordered list of child bodies. A
// message/rfc822 body (a forwarded or attached message) holds that message parsed
// (EmbeddedMessage) instead of a content; it keeps its bytes as content only when the message
// is not opened (past the nesting cap, or an encoded message inside another encoded one). Parts of
// a multipart/digest without a Content-Type are messages (RFC 2046 5.1.5).
//
// Calling order: construct, Parse once on the bytes, then read; Parse appends, so Reset before
// parsing again. The body owns its fields, content, parts and embedded message and keeps no
// pointer into the parsed bytes. Nesting is capped at kMaxNesting levels, multiparts and
// embedded messages counted alike: a multipart deeper than that is not split (it keeps its
// whole body as content and counts as a leaf), a message deeper than that is not opened.
class CMimeBody : public CMimeHeader {
public:
    static constexpr int kMaxNesting = 64;

    // Types whose content is a whole message (RFC 2046 5.2.1, RFC 6532 3.7, and the older news
    // form of the same).
    [[nodiscard]] static bool IsEmbeddedMessageType(const MediaType& type);
    // Transfer encodings that leave the bytes as they are (RFC 2046 5.2.1 allows only these for
    // a message; anything unknown is copied as well). Null counts as none.
    [[nodiscard]] static bool IsIdentityEncoding(const char* name);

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

    // Appends the leaves of this subtree, depth first, and returns how many; an embedded message
    // counts with its leaves. A split multipart body is never a leaf (its preamble is not
    // visited); one without a usable boundary, or kept whole by the nesting cap, is.
    int64_t CollectLeaves(std::vector<const CMimeBody*>& out) const;
    [[nodiscard]] bool IsText() const { return GetMediaKind() == MediaKind::Text; }
    [[nodiscard]] bool HasName() const { return !NameParameter().empty(); }
    // True for a multipart body that the nesting cap kept whole.
    [[nodiscard]] bool KeptWhole() const { return m_keptWhole; }
    // True for a multipart body whose delimiter was found: its parts are its content.
    [[nodiscard]] bool IsSplit() const { return m_split; }
    // The type that governs this body: EffectiveType with the default of its parent (text/plain,
    // or message/rfc822 inside a digest).
    [[nodiscard]] MediaType Type() const {
        return EffectiveType(m_inDigest ? kMessageRfc822 : kTextPlain);
    }
    // The message a message/rfc822 body carries, parsed; null for other bodies and past the
    // nesting cap.
    [[nodiscard]] const CMimeBody* EmbeddedMessage() const { return m_embedded.get(); }

private:
    // Where a body sits: its level (the message is 1) and whether its bytes are a decoded copy
    // of an encoded embedded message.
    struct Nesting {
        BodyContents contents;
        int level;
        bool inDecodedCopy;
    };
    int64_t ParseAt(const char* data, int64_t size, const Nesting& nesting);
    int64_t StoreContent(const char* data, int64_t size);
    void FreeContent();
    void OpenEmbedded(const char* body, const char* end, const Nesting& nesting);

    std::string m_content;
    bool m_hasContent = false;
    bool m_keptWhole = false;
    bool m_split = false;
    bool m_inDigest = false;
    std::vector<std::unique_ptr<CMimeBody>> m_parts;
    std::unique_ptr<CMimeBody> m_embedded;
};
