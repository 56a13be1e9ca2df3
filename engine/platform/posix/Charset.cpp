#include "engine/platform/Charset.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// One open conversion per thread, reused while the charset stays the same (a list of
// messages mostly names one or two charsets).
class CIconvCache {
public:
    CIconvCache() = default;
    CIconvCache(const CIconvCache&) = delete;
    CIconvCache& operator=(const CIconvCache&) = delete;
    ~CIconvCache() { Close(); }

    iconv_t Get(std::string_view charset) {
        if (m_open && EqualsNoCase(charset, m_name)) {
            return m_cd;
        }
        Close();
        m_name.assign(charset);
        m_cd = iconv_open("UTF-8", m_name.c_str());
        m_open = m_cd != reinterpret_cast<iconv_t>(-1);
        return m_open ? m_cd : reinterpret_cast<iconv_t>(-1);
    }

private:
    void Close() {
        if (m_open) {
            iconv_close(m_cd);
        }
        m_open = false;
    }

    std::string m_name;
    iconv_t m_cd = reinterpret_cast<iconv_t>(-1);
    bool m_open = false;
};

}  // namespace

bool ConvertToUtf8(std::string_view bytes, std::string_view charset, InvalidBytes onInvalid,
                   std::string& out) {
    thread_local CIconvCache cache;
    const iconv_t cd = cache.Get(charset);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.assign(bytes.size() * 3 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());  // iconv's signature; the bytes are not written
    size_t inLeft = bytes.size();
    size_t used = 0;
    // The input, then one call without input that flushes a shift state.
    for (bool flush = false;;) {
        char* to = out.data() + used;
        size_t toLeft = out.size() - used;
        const size_t r = flush ? iconv(cd, nullptr, nullptr, &to, &toLeft)
                               : iconv(cd, &in, &inLeft, &to, &toLeft);
        used = out.size() - toLeft;
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            if (onInvalid == InvalidBytes::Fail || flush) {
                return false;  // an invalid or cut-off sequence: not this charset
            }
            // An invalid sequence (EILSEQ) or one cut off by the end (EINVAL).
            if (out.size() - used < kReplacement.size()) {
                out.resize(out.size() * 2);
            }
            out.replace(used, kReplacement.size(), kReplacement);
            used += kReplacement.size();
            if (errno == EINVAL || inLeft <= 1) {
                inLeft = 0;
            } else {
                ++in;
                --inLeft;
            }
            continue;
        }
        if (flush) {
            break;
        }
        flush = true;
    }
    out.resize(used);
    return true;
}
