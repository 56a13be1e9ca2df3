#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/mime/CMimeHeaderField.h"

// The top-level media type of a Content-Type value: the first entry of the table in
// GetMediaKind that is a case-insensitive prefix of the value. The video entry of that table is
// spelt "vedio", so a video type matches nothing and is Unknown.
enum class MediaKind { Text, Image, Audio, Video, Application, Multipart, Message, Unknown };

// A media type and subtype as written (compare them case-insensitively with Is).
struct MediaType {
    std::string_view type;
    std::string_view subtype;
    [[nodiscard]] bool Is(std::string_view t, std::string_view s) const;
    [[nodiscard]] bool IsType(std::string_view t) const;
};
inline constexpr MediaType kTextPlain{"text", "plain"};
inline constexpr MediaType kMessageRfc822{"message", "rfc822"};

// An ordered list of header fields, duplicates kept.
//
// Calling order: construct, Parse once, then the lookups; Parse appends, so Reset before
// parsing again. Lookups return the first field of a name (whole name, ASCII case-insensitive).
class CMimeHeader {
public:
    CMimeHeader() = default;
    CMimeHeader(const CMimeHeader&) = delete;
    CMimeHeader& operator=(const CMimeHeader&) = delete;
    virtual ~CMimeHeader() = default;

    virtual void Reset() { m_fields.clear(); }
    // Reads fields from data (size bytes; the byte at data[size] must be readable) up to the
    // empty line that ends the header, or a line of blanks after the first field that no fold,
    // empty line or field follows (MimeLines::EndsHeaderBlock). Returns the
    // bytes consumed with that line (an empty one counted as two bytes when it is CR LF or a
    // zero byte, one when it is LF alone), or 0 when a line was not complete: the fields read
    // before it are kept.
    [[nodiscard]] virtual int64_t Parse(const char* data, int64_t size);

    [[nodiscard]] const std::vector<CMimeHeaderField>& Fields() const { return m_fields; }
    [[nodiscard]] const CMimeHeaderField* FindField(std::string_view name) const;
    // Zero-terminated value of that field; null when the field is absent.
    [[nodiscard]] const char* FieldValue(std::string_view name) const;
    [[nodiscard]] const char* ContentType() const { return FieldValue("Content-Type"); }
    [[nodiscard]] const char* TransferEncoding() const {
        return FieldValue("Content-Transfer-Encoding");
    }
    // Text when there is no Content-Type. A type in quotes is read inside them.
    [[nodiscard]] MediaKind GetMediaKind() const;
    // The media type that governs the body (RFC 2045 5.2): absent when there is no
    // Content-Type; text/plain when the value cannot be read as type "/" subtype, and for
    // "text" without a subtype; a quoted type is read inside its quotes. The views point into
    // this header.
    [[nodiscard]] MediaType EffectiveType(MediaType absent = kTextPlain) const;
    // Parameters "boundary" and "name" of Content-Type; empty when the field or it is absent.
    [[nodiscard]] std::string Boundary() const;
    [[nodiscard]] std::string NameParameter() const;
    // The name an attachment is shown by: Content-Disposition "filename" first (RFC 2183, as
    // mail programs prefer it), else Content-Type "name"; either may use RFC 2231. charset is
    // the RFC 2231 charset of the name, empty when none was given. False when there is none.
    bool AttachmentName(std::string& bytes, std::string& charset) const;
    [[nodiscard]] bool HasAttachmentName() const;

protected:
    [[nodiscard]] std::string ContentTypeParameter(std::string_view parameter) const;

    std::vector<CMimeHeaderField> m_fields;
};
