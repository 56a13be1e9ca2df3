#include "engine/mime/CMimeHeaderField.h"

#include <cstring>

#include "engine/mime/MimeChar.h"
#include "engine/mime/MimeCodecs.h"
#include "engine/mime/MimeLines.h"

int64_t CMimeHeaderField::Parse(const char* data, int64_t size) {
    m_name.clear();
    m_value.clear();
    m_charset.clear();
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
    while (next < end && (*next == ' ' || *next == '\t')) {
        lf = MimeLines::FindLineFeed(next, end);
        if (lf == nullptr) {
            return 0;
        }
        next = lf + 1;
    }
    const char* const valueEnd = MimeLines::LineBreakStart(lf, valueStart);

    const auto codec = CreateFieldCodec(m_name.c_str());
    codec->SetInput(valueStart, valueEnd - valueStart);
    m_value.resize(static_cast<size_t>(codec->OutputSize()));
    m_value.resize(static_cast<size_t>(codec->WriteOutput(m_value.data(), codec->OutputSize())));
    m_charset = codec->GetCharset();
    return next - data;
}

bool CMimeHeaderField::FindParameter(std::string_view parameter, int64_t& offset,
                                     int64_t& length) const {
    const char* const begin = m_value.data();
    const char* const end = begin + m_value.size();
    const auto* p = static_cast<const char*>(std::memchr(begin, ';', m_value.size()));
    if (p == nullptr) {
        return false;
    }
    for (;;) {
        while (p < end && (MimeChar::IsWhitespaceChar(*p) || *p == ';')) {
            ++p;
        }
        const auto* eq =
            static_cast<const char*>(std::memchr(p, '=', static_cast<size_t>(end - p)));
        if (eq == nullptr) {
            return false;
        }
        const char* const v = eq + 1;
        const char* valueEnd = v;
        if (v < end && *v == '"') {
            const auto* close =
                static_cast<const char*>(std::memchr(v + 1, '"', static_cast<size_t>(end - v - 1)));
            valueEnd = close != nullptr ? close + 1 : v;
        } else {
            // RFC 2045 tokens may hold "." and real mail writes "=" unquoted (file names,
            // "----=_Part" boundaries): an unquoted value runs to a blank, a control or ";".
            while (valueEnd<end&& static_cast<unsigned char>(*valueEnd)> 0x20 && *valueEnd != ';') {
                ++valueEnd;
            }
        }
        const auto nameLength = static_cast<int64_t>(parameter.size());
        if (end - p > nameLength &&
            MimeChar::EqualsNoCase(std::string_view(p, parameter.size()), parameter) &&
            (MimeChar::IsWhitespaceChar(p[nameLength]) || p[nameLength] == '=')) {
            offset = v - begin;
            length = valueEnd - v;
            return true;
        }
        p = valueEnd;
    }
}

bool CMimeHeaderField::GetParameter(std::string_view parameter, std::string& out) const {
    int64_t offset = 0;
    int64_t length = 0;
    if (!FindParameter(parameter, offset, length)) {
        out.clear();
        return false;
    }
    std::string_view v(m_value.data() + offset, static_cast<size_t>(length));
    if (!v.empty() && v.front() == '"') {
        v.remove_prefix(1);
        if (!v.empty() && v.back() == '"') {
            v.remove_suffix(1);
        }
    }
    out.assign(v);
    return true;
}
