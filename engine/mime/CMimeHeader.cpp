#include "engine/mime/CMimeHeader.h"

#include "engine/mime/MimeChar.h"
#include "engine/mime/MimeLines.h"

int64_t CMimeHeader::Parse(const char* data, int64_t size) {
    int64_t pos = 0;
    const size_t firstField = m_fields.size();
    for (;;) {
        // pos never passes size, and the caller keeps data[size] readable.
        const char c = data[pos];
        if (c == '\0' || c == '\r') {
            return pos + 2;
        }
        if (c == '\n') {
            return pos + 1;
        }
        // After the first field, a line that starts with a blank and was no fold of it is
        // skipped, unless it is a line of blanks that ends the block. Before the first field,
        // the field parser skips every such line.
        if (m_fields.size() > firstField && MimeChar::IsWhitespaceChar(c)) {
            const bool blank = MimeLines::EndsHeaderBlock(data + pos, data + size);
            const char* lf = MimeLines::FindLineFeed(data + pos, data + size);
            if (lf == nullptr) {
                return blank ? size : 0;
            }
            pos = lf + 1 - data;
            if (blank) {
                return pos;
            }
            continue;
        }
        CMimeHeaderField& field = m_fields.emplace_back();
        const int64_t used = field.Parse(data + pos, size - pos);
        if (used == 0) {
            m_fields.pop_back();
            return 0;
        }
        pos += used;
    }
}

const CMimeHeaderField* CMimeHeader::FindField(std::string_view name) const {
    for (const CMimeHeaderField& field : m_fields) {
        if (field.HasName(name)) {
            return &field;
        }
    }
    return nullptr;
}

const char* CMimeHeader::FieldValue(std::string_view name) const {
    const CMimeHeaderField* field = FindField(name);
    return field != nullptr ? field->Value().c_str() : nullptr;
}

MediaKind CMimeHeader::GetMediaKind() const {
    static constexpr std::string_view kTable[] = {"text",        "image",     "audio",  "vedio",
                                                  "application", "multipart", "message"};
    const char* type = ContentType();
    std::string_view t = type != nullptr ? std::string_view(type) : "text";
    if (t.starts_with('"')) {
        t.remove_prefix(1);  // a quoted type is that type (see EffectiveType)
    }
    for (size_t i = 0; i < std::size(kTable); ++i) {
        if (MimeChar::StartsWithNoCase(t, kTable[i])) {
            return static_cast<MediaKind>(i);
        }
    }
    return MediaKind::Unknown;
}

std::string CMimeHeader::ContentTypeParameter(std::string_view parameter) const {
    std::string out;
    if (const CMimeHeaderField* field = FindField("Content-Type")) {
        field->GetParameter(parameter, out);
    }
    return out;
}

std::string CMimeHeader::Boundary() const {
    return ContentTypeParameter("boundary");
}

std::string CMimeHeader::NameParameter() const {
    return ContentTypeParameter("name");
}

bool MediaType::Is(std::string_view t, std::string_view s) const {
    return MimeChar::EqualsNoCase(type, t) && MimeChar::EqualsNoCase(subtype, s);
}

bool MediaType::IsType(std::string_view t) const {
    return MimeChar::EqualsNoCase(type, t);
}

namespace {

// RFC 2045 token bytes: ASCII above the blank, not a tspecial.
bool IsMediaTokenChar(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b > 0x20 && b < 0x7F &&
           std::string_view("()<>@,;:\\\"/[]?=").find(c) == std::string_view::npos;
}

size_t SkipBlanks(std::string_view s, size_t i) {
    while (i < s.size() && MimeChar::IsWhitespaceChar(s[i])) {
        ++i;
    }
    return i;
}

size_t TokenEnd(std::string_view s, size_t i) {
    while (i < s.size() && IsMediaTokenChar(s[i])) {
        ++i;
    }
    return i;
}

}  // namespace

MediaType CMimeHeader::EffectiveType(MediaType absent) const {
    const CMimeHeaderField* field = FindField("Content-Type");
    if (field == nullptr) {
        return absent;
    }
    std::string_view s = field->RawValue();
    size_t typeStart = SkipBlanks(s, 0);
    // Some senders quote the whole type ("application/pdf"); read it as written inside.
    if (typeStart < s.size() && s[typeStart] == '"') {
        const size_t close = s.find('"', typeStart + 1);
        s = s.substr(typeStart + 1,
                     close == std::string_view::npos ? close : close - typeStart - 1);
        typeStart = SkipBlanks(s, 0);
    }
    const size_t typeEnd = TokenEnd(s, typeStart);
    const size_t slash = SkipBlanks(s, typeEnd);
    if (typeEnd == typeStart || slash >= s.size() || s[slash] != '/') {
        return kTextPlain;  // "text" alone included
    }
    const size_t subStart = SkipBlanks(s, slash + 1);
    const size_t subEnd = TokenEnd(s, subStart);
    if (subEnd == subStart) {
        return kTextPlain;
    }
    return {s.substr(typeStart, typeEnd - typeStart), s.substr(subStart, subEnd - subStart)};
}

bool CMimeHeader::AttachmentName(std::string& bytes, std::string& charset) const {
    if (const CMimeHeaderField* disposition = FindField("Content-Disposition")) {
        if (disposition->GetParameter("filename", bytes, charset) && !bytes.empty()) {
            return true;
        }
    }
    if (const CMimeHeaderField* type = FindField("Content-Type")) {
        if (type->GetParameter("name", bytes, charset) && !bytes.empty()) {
            return true;
        }
    }
    bytes.clear();
    charset.clear();
    return false;
}

bool CMimeHeader::HasAttachmentName() const {
    std::string bytes;
    std::string charset;
    return AttachmentName(bytes, charset);
}
