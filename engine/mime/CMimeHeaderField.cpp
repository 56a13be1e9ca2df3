#include "engine/mime/CMimeHeaderField.h"

#include <cstring>
#include <utility>

#include "engine/mime/MimeChar.h"
#include "engine/mime/MimeCodecs.h"
#include "engine/mime/MimeLines.h"
#include "engine/mime/MimeParameters.h"

int64_t CMimeHeaderField::Parse(const char* data, int64_t size) {
    m_name.clear();
    m_raw.clear();
    m_value.clear();
    m_charset.clear();
    m_hasWords = false;
    const char* const end = data + (size < 0 ? 0 : size);
    const char* p = data;
    while (p < end && MimeChar::IsWhitespaceChar(*p)) {
        if (*p == '\r' || *p == '\n') {
            return 0;
        }
        const char* lf = MimeLines::FindLineFeed(p, end);
        if (lf == nullptr) {
            return 0;
        }
        p = lf + 1;
    }
    const char* stop = p;
    while (stop < end && *stop != '\0' && *stop != '\r' && *stop != '\n' && *stop != ':') {
        ++stop;
    }
    if (stop < end && *stop == ':') {
        m_name.assign(p, stop);
        p = stop + 1;
    }
    while (p < end && (*p == ' ' || *p == '\t')) {
        ++p;
    }
    const char* const valueStart = p;
    const char* lf = MimeLines::FindLineFeed(p, end);
    if (lf == nullptr) {
        return 0;
    }
    const char* next = lf + 1;
    while (next < end && (*next == ' ' || *next == '\t') &&
           !MimeLines::EndsHeaderBlock(next, end)) {
        lf = MimeLines::FindLineFeed(next, end);
        if (lf == nullptr) {
            return 0;
        }
        next = lf + 1;
    }
    const char* const valueEnd = MimeLines::LineBreakStart(lf, valueStart);

    m_raw.assign(valueStart, valueEnd);
    // Most values hold no encoded word: they are their own decoded value.
    m_hasWords = m_raw.find("=?") != std::string::npos;
    if (m_hasWords) {
        const auto codec = CreateFieldCodec(m_name.c_str());
        codec->SetInput(m_raw.data(), static_cast<int64_t>(m_raw.size()));
        m_value.resize(static_cast<size_t>(codec->OutputSize()));
        m_value.resize(
            static_cast<size_t>(codec->WriteOutput(m_value.data(), codec->OutputSize())));
        m_charset = codec->GetCharset();
    }
    return next - data;
}

bool CMimeHeaderField::HasName(std::string_view name) const {
    std::string_view own = m_name;
    while (!own.empty() && (own.back() == ' ' || own.back() == '\t')) {
        own.remove_suffix(1);
    }
    return MimeChar::EqualsNoCase(own, name);
}

bool CMimeHeaderField::GetParameter(std::string_view parameter, std::string& out) const {
    std::string charset;
    return GetParameter(parameter, out, charset);
}

bool CMimeHeaderField::GetParameter(std::string_view parameter, std::string& out,
                                    std::string& charset) const {
    MimeParameters::Value value;
    const bool found = MimeParameters::Find(m_raw, parameter, value);
    out = std::move(value.bytes);
    charset = std::move(value.charset);
    return found;
}
