#include "engine/mime/CMimeBody.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/mime/MimeChar.h"
#include "engine/mime/MimeCodecs.h"
#include "engine/mime/MimeLines.h"

namespace {

// A multipart delimiter line: a line break, "--" and the boundary (RFC 2046 5.1.1), matched as
// a byte prefix of the line. The line break may be CR LF or LF alone.
struct Delimiter {
    const char* lineStart = nullptr;  // its line break, which belongs to the delimiter
    const char* dashes = nullptr;     // the "--" (just after the line break)
};

// The first delimiter whose LF lies at or after from and whose bytes end before end.
Delimiter FindDelimiter(const char* from, const char* end, std::string_view needle) {
    if (from >= end || static_cast<size_t>(end - from) < needle.size()) {
        return {};
    }
    // string_view::find rather than memmem, which not every C library has.
    const std::string_view haystack(from, static_cast<size_t>(end - from));
    const size_t at = haystack.find(needle);
    if (at == std::string_view::npos) {
        return {};
    }
    const char* hit = from + at;
    return {MimeLines::LineBreakStart(hit, from), hit + 1};
}

}  // namespace

bool CMimeBody::IsEmbeddedMessageType(const MediaType& type) {
    return type.IsType("message") && (MimeChar::EqualsNoCase(type.subtype, "rfc822") ||
                                      MimeChar::EqualsNoCase(type.subtype, "global") ||
                                      MimeChar::EqualsNoCase(type.subtype, "news"));
}

bool CMimeBody::IsIdentityEncoding(const char* name) {
    if (name == nullptr) {
        return true;
    }
    std::string_view n = name;
    while (!n.empty() && MimeChar::IsWhitespaceChar(n.front())) {
        n.remove_prefix(1);
    }
    while (!n.empty() && MimeChar::IsWhitespaceChar(n.back())) {
        n.remove_suffix(1);
    }
    return !MimeChar::EqualsNoCase(n, "base64") && !MimeChar::EqualsNoCase(n, "quoted-printable");
}

void CMimeBody::OpenEmbedded(const char* body, const char* end, const Nesting& nesting) {
    try {
        auto message = std::make_unique<CMimeBody>();
        const BodyContents inner = nesting.contents == BodyContents::DecodeWithMessages
                                       ? BodyContents::Decode
                                       : nesting.contents;
        int64_t r = 0;
        if (IsIdentityEncoding(TransferEncoding())) {
            // The bytes are the message: parse them in place (end stays readable, as for parts).
            r = message->ParseAt(body, end - body,
                                 {inner, nesting.level + 1, nesting.inDecodedCopy});
        } else if (!nesting.inDecodedCopy) {
            // An encoded message (against RFC 2046, but written): decode it into a copy that
            // gets the zero bytes the parser may read past the end. Only one such copy is made
            // on the way down, so memory stays bounded by twice the message.
            const auto codec = CreateTransferCodec(TransferEncoding());
            codec->SetInput(body, end - body);
            std::string decoded(static_cast<size_t>(codec->OutputSize()), '\0');
            decoded.resize(
                static_cast<size_t>(codec->WriteOutput(decoded.data(), codec->OutputSize())));
            const auto length = static_cast<int64_t>(decoded.size());
            decoded.append(10, '\0');
            r = message->ParseAt(decoded.data(), length, {inner, nesting.level + 1, true});
        } else {
            return;
        }
        if (r >= 0) {
            m_embedded = std::move(message);
        }
    } catch (const std::bad_alloc&) {
        m_embedded.reset();  // the message stays readable as content
    } catch (const std::length_error&) {
        m_embedded.reset();
    }
}

void CMimeBody::Reset() {
    RemoveAllParts();
    FreeContent();
    m_embedded.reset();
    m_keptWhole = false;
    m_split = false;
    CMimeHeader::Reset();
}

void CMimeBody::FreeContent() {
    m_content = std::string();
    m_hasContent = false;
}

int64_t CMimeBody::Parse(const char* data, int64_t size, BodyContents contents) {
    return ParseAt(data, size < 0 ? 0 : size, {contents, 1, false});
}

int64_t CMimeBody::StoreContent(const char* data, int64_t size) {
    try {
        const auto codec = CreateTransferCodec(TransferEncoding());
        codec->SetInput(data, size);
        const int64_t room = codec->OutputSize();
        m_content.resize(static_cast<size_t>(room) + 4);
        m_content.resize(static_cast<size_t>(codec->WriteOutput(m_content.data(), room)));
        m_hasContent = true;
        return 0;
    } catch (const std::bad_alloc&) {
        FreeContent();
        return -1;
    } catch (const std::length_error&) {
        FreeContent();
        return -1;
    }
}

int64_t CMimeBody::ParseAt(const char* data, int64_t size, const Nesting& nesting) {
    const BodyContents contents = nesting.contents;
    const int level = nesting.level;
    const char* const start = data;
    const int64_t headerLength = CMimeHeader::Parse(data, size);
    if (headerLength < 1) {
        return headerLength;
    }
    // A header ended by the text's terminating zero byte counts two bytes that may lie past end.
    const char* const body = start + std::min(headerLength, size);
    const char* const end = start + size;
    FreeContent();

    std::string needle;
    Delimiter first;
    if (GetMediaKind() == MediaKind::Multipart) {
        const std::string boundary = Boundary();
        if (!boundary.empty()) {
            needle = "\n--" + boundary;
            // From two bytes back, so that a delimiter right after the header's empty line is
            // found: that line's break is the delimiter's.
            first = FindDelimiter(body - start >= 2 ? body - 2 : start, end, needle);
            if (first.dashes != nullptr && level > kMaxNesting) {
                m_keptWhole = true;
                first = {};
            }
        }
    }
    // An embedded message is kept parsed, not as bytes as well: a chain of attached messages
    // would otherwise hold the text once per level.
    if (first.dashes == nullptr && level < kMaxNesting && IsEmbeddedMessageType(Type())) {
        OpenEmbedded(body, end, nesting);
    }
    const char* const contentEnd = first.dashes != nullptr ? first.dashes : end;
    const bool keepBytes = contents == BodyContents::DecodeWithMessages ||
                           (contents == BodyContents::Decode && m_embedded == nullptr);
    if (keepBytes && contentEnd > body) {
        if (const int64_t r = StoreContent(body, contentEnd - body); r < 0) {
            return r;
        }
    }
    if (first.dashes == nullptr) {
        return std::max<int64_t>(headerLength, size);
    }
    m_split = true;
    const bool digest = EffectiveType().Is("multipart", "digest");

    const size_t boundaryLength = needle.size() - 3;
    Delimiter at = first;
    while (at.dashes != nullptr && at.dashes < end) {
        const char* lf = MimeLines::FindLineFeed(at.dashes, end);
        if (lf == nullptr) {
            break;
        }
        const char* const partStart = lf + 1;
        const char* const after = at.dashes + 2 + boundaryLength;
        if (after + 1 < end && after[0] == '-' && after[1] == '-') {
            return partStart - start;  // the closing delimiter; the epilogue is ignored
        }
        const Delimiter next = FindDelimiter(partStart, end, needle);
        const char* const partEnd = next.dashes != nullptr ? next.lineStart : end;
        CMimeBody* part = AppendPart();
        part->m_inDigest = digest;
        const int64_t r = part->ParseAt(partStart, partEnd - partStart,
                                        {contents, level + 1, nesting.inDecodedCopy});
        if (r < 0) {
            RemovePart(part);
            return r;
        }
        at = next;
    }
    return end - start;
}

int64_t CMimeBody::CopyContent(char* buffer, int64_t capacity) const {
    const int64_t n = std::min(capacity, ContentLength());
    if (!m_hasContent || n <= 0) {
        return 0;
    }
    std::memcpy(buffer, m_content.data(), static_cast<size_t>(n));
    return n;
}

CMimeBody* CMimeBody::AppendPart() {
    m_parts.push_back(std::make_unique<CMimeBody>());
    return m_parts.back().get();
}

void CMimeBody::RemovePart(const CMimeBody* part) {
    std::erase_if(m_parts, [part](const std::unique_ptr<CMimeBody>& p) { return p.get() == part; });
}

int64_t CMimeBody::CollectLeaves(std::vector<const CMimeBody*>& out) const {
    if (m_embedded != nullptr) {
        return m_embedded->CollectLeaves(out);
    }
    if (!m_split) {
        out.push_back(this);
        return 1;
    }
    int64_t count = 0;
    for (const auto& part : m_parts) {
        count += part->CollectLeaves(out);
    }
    return count;
}
