#include "engine/mime/CMimeHeader.h"

#include "engine/mime/MimeChar.h"

int64_t CMimeHeader::Parse(const char* data, int64_t size) {
    int64_t pos = 0;
    for (;;) {
        // pos never passes size, and the caller keeps data[size] readable.
        const char c = data[pos];
        if (c == '\0' || c == '\r') {
            return pos + 2;
        }
        if (c == '\n') {
            return pos + 1;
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
        if (MimeChar::EqualsNoCase(field.Name(), name)) {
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
    const std::string_view t = type != nullptr ? std::string_view(type) : "text";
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
