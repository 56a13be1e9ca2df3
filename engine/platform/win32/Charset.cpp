#include "engine/platform/Charset.h"

#include <windows.h>

#include <cstring>

namespace {

struct CodePageName {
    const char* name;
    UINT codePage;
};

// Charset names to Windows code pages. The engine turns labels into these canonical names
// first (the WHATWG table), so aliases are few.
constexpr CodePageName kCodePages[] = {
    {"utf-8", CP_UTF8},
    {"utf8", CP_UTF8},
    {"us-ascii", 20127},
    {"ascii", 20127},
    {"iso-8859-1", 28591},
    {"iso-8859-2", 28592},
    {"iso-8859-3", 28593},
    {"iso-8859-4", 28594},
    {"iso-8859-5", 28595},
    {"iso-8859-6", 28596},
    {"iso-8859-7", 28597},
    {"iso-8859-8", 28598},
    {"iso-8859-8-i", 38598},
    {"iso-8859-9", 28599},
    {"iso-8859-10", 28600},
    {"iso-8859-13", 28603},
    {"iso-8859-14", 28604},
    {"iso-8859-15", 28605},
    {"iso-8859-16", 28606},
    {"latin1", 28591},
    {"windows-874", 874},
    {"windows-1250", 1250},
    {"windows-1251", 1251},
    {"windows-1252", 1252},
    {"windows-1253", 1253},
    {"windows-1254", 1254},
    {"windows-1255", 1255},
    {"windows-1256", 1256},
    {"windows-1257", 1257},
    {"windows-1258", 1258},
    {"cp1250", 1250},
    {"cp1251", 1251},
    {"cp1252", 1252},
    {"ibm866", 866},
    {"cp866", 866},
    {"cp850", 850},
    {"cp437", 437},
    {"koi8-r", 20866},
    {"koi8-u", 21866},
    {"macintosh", 10000},
    {"x-mac-cyrillic", 10007},
    {"shift_jis", 932},
    {"cp932", 932},
    {"euc-jp", 20932},
    {"iso-2022-jp", 50220},
    {"gbk", 936},
    {"gb2312", 936},
    {"gb18030", 54936},
    {"big5", 950},
    {"big5-hkscs", 950},
    {"euc-kr", 949},
    {"ks_c_5601-1987", 949},
    {"cp949", 949},
    {"utf-7", CP_UTF7},
    {"utf-16le", 1200},
    {"utf-16", 1200},
    {"utf-16be", 1201},
};

bool EqualsNoCase(std::string_view a, const char* b) {
    if (a.size() != std::strlen(b)) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const char c = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (c != b[i]) {
            return false;
        }
    }
    return true;
}

bool WideToUtf8(const wchar_t* wide, int size, std::string& out) {
    if (size == 0) {
        out.clear();
        return true;
    }
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide, size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) {
        return false;
    }
    out.assign(static_cast<size_t>(n), '\0');
    return ::WideCharToMultiByte(CP_UTF8, 0, wide, size, out.data(), n, nullptr, nullptr) == n;
}

}  // namespace

bool ConvertToUtf8(std::string_view bytes, std::string_view charset, InvalidBytes onInvalid,
                   std::string& out) {
    UINT codePage = 0;
    for (const CodePageName& entry : kCodePages) {
        if (EqualsNoCase(charset, entry.name)) {
            codePage = entry.codePage;
            break;
        }
    }
    if (codePage == 0 || bytes.size() > 0x3FFFFFFF) {
        return false;
    }
    std::wstring wide;
    if (codePage == 1200 || codePage == 1201) {
        // UTF-16 is no code page MultiByteToWideChar takes; an odd last byte is a cut-off unit.
        if (bytes.size() % 2 != 0 && onInvalid == InvalidBytes::Fail) {
            return false;
        }
        wide.resize(bytes.size() / 2);
        for (size_t i = 0; i < wide.size(); ++i) {
            const auto lo = static_cast<unsigned char>(bytes[2 * i + (codePage == 1200 ? 0 : 1)]);
            const auto hi = static_cast<unsigned char>(bytes[2 * i + (codePage == 1200 ? 1 : 0)]);
            wide[i] = static_cast<wchar_t>(lo | (hi << 8));
        }
        if (bytes.size() % 2 != 0) {
            wide += L'\xFFFD';
        }
        return WideToUtf8(wide.data(), static_cast<int>(wide.size()), out);
    }
    if (bytes.empty()) {
        out.clear();
        return true;
    }
    // Code pages that reject invalid input accept the flag; the others map every byte.
    const bool strictable = codePage == CP_UTF8 || codePage == 932 || codePage == 936 ||
                            codePage == 949 || codePage == 950 || codePage == 54936 ||
                            codePage == 20932;
    const DWORD flags = onInvalid == InvalidBytes::Fail && strictable ? MB_ERR_INVALID_CHARS : 0;
    const int size = static_cast<int>(bytes.size());
    const int n = ::MultiByteToWideChar(codePage, flags, bytes.data(), size, nullptr, 0);
    if (n <= 0) {
        return false;
    }
    wide.assign(static_cast<size_t>(n), L'\0');
    if (::MultiByteToWideChar(codePage, flags, bytes.data(), size, wide.data(), n) != n) {
        return false;
    }
    return WideToUtf8(wide.data(), n, out);
}
