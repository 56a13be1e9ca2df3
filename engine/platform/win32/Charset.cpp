#include "engine/platform/Charset.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

// Charsets by Windows code page through MultiByteToWideChar. The names arriving here are mostly
// the decoder names the engine's label table gives (the ones iconv uses: "CP932", "GB18030",
// "ISO-2022-JP-2", ...), else a label passed through as written ("IBM850"). ISO-2022-JP is
// decoded here: Windows' own 5022x code pages do not cover ISO-2022-JP-2, and wine has none.

namespace {

constexpr UINT kIso2022Jp = 0xFFFF0001;  // no Windows code page: decoded below
constexpr UINT kUtf16Le = 1200;
constexpr UINT kUtf16Be = 1201;

struct CodePageName {
    const char* name;
    UINT codePage;
};

// Names that do not carry their code page number ("cp1252", "ibm850", "windows-1250" and
// "x-cp1251" are read as numbers below).
constexpr CodePageName kCodePages[] = {
    {"utf-8", CP_UTF8},
    {"utf8", CP_UTF8},
    {"utf-7", CP_UTF7},
    {"us-ascii", 20127},
    {"ascii", 20127},
    {"latin1", 28591},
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
    {"iso-8859-11", 874},
    {"iso-8859-13", 28603},
    {"iso-8859-14", 28604},
    {"iso-8859-15", 28605},
    {"iso-8859-16", 28606},
    {"tis-620", 874},
    {"koi8-r", 20866},
    {"koi8-u", 21866},
    {"macintosh", 10000},
    {"mac-cyrillic", 10007},
    {"x-mac-cyrillic", 10007},
    {"shift_jis", 932},
    {"shift-jis", 932},
    {"sjis", 932},
    {"euc-jp", 20932},
    {"iso-2022-jp", kIso2022Jp},
    {"iso-2022-jp-2", kIso2022Jp},
    {"csiso2022jp", kIso2022Jp},
    {"gbk", 936},
    {"gb2312", 936},
    {"gb18030", 54936},
    {"big5", 950},
    {"big5-hkscs", 950},
    {"euc-kr", 949},
    {"ks_c_5601-1987", 949},
    {"uhc", 949},
    {"utf-16le", kUtf16Le},
    {"utf-16", kUtf16Le},
    {"utf-16be", kUtf16Be},
};

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// "cp1252", "CP932", "ibm850", "windows-1250", "x-cp1251": the number they carry, else 0.
UINT NumberedCodePage(std::string_view name) {
    for (const std::string_view prefix : {"windows-", "x-cp", "cp", "ibm", "ms"}) {
        if (!StartsWithNoCase(name, prefix)) {
            continue;
        }
        const std::string_view digits = name.substr(prefix.size());
        if (digits.empty() || digits.size() > 5) {
            return 0;
        }
        UINT value = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9') {
                return 0;
            }
            value = value * 10 + static_cast<UINT>(c - '0');
        }
        return value;
    }
    return 0;
}

UINT CodePageOf(std::string_view charset) {
    for (const CodePageName& entry : kCodePages) {
        if (EqualsNoCase(charset, entry.name)) {
            return entry.codePage;
        }
    }
    return NumberedCodePage(charset);
}

// A code page this system can convert, or 0: where a superset is missing (GB18030 under
// wine, the logical Hebrew page) its common part is used, which decodes all but the rare
// sequences (those become U+FFFD).
UINT Available(UINT codePage) {
    if (codePage == kIso2022Jp || codePage == kUtf16Le || codePage == kUtf16Be ||
        ::IsValidCodePage(codePage)) {
        return codePage;
    }
    if (codePage == 54936 && ::IsValidCodePage(936)) {
        return 936;
    }
    if (codePage == 38598 && ::IsValidCodePage(28598)) {
        return 28598;
    }
    return 0;
}

// MultiByteToWideChar refuses MB_ERR_INVALID_CHARS for a few stateful code pages.
DWORD StrictFlags(UINT codePage) {
    return codePage == CP_UTF7 || (codePage >= 50220 && codePage <= 50229) || codePage == 52936 ||
                   (codePage >= 57002 && codePage <= 57011)
               ? 0
               : MB_ERR_INVALID_CHARS;
}

int ToWide(UINT codePage, DWORD flags, std::string_view bytes, wchar_t* out, int room) {
    return ::MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), out,
                                 room);
}

// Appends bytes of codePage to out as UTF-16. With Replace, each byte that starts no character
// of the code page becomes one U+FFFD and the conversion goes on after it, as with iconv.
bool AppendDecoded(UINT codePage, std::string_view bytes, InvalidBytes onInvalid,
                   std::wstring& out) {
    if (bytes.empty()) {
        return true;
    }
    const DWORD flags = StrictFlags(codePage);
    const int n = ToWide(codePage, flags, bytes, nullptr, 0);
    if (n > 0) {
        const size_t at = out.size();
        out.resize(at + static_cast<size_t>(n));
        return ToWide(codePage, flags, bytes, out.data() + at, n) == n;
    }
    if (onInvalid == InvalidBytes::Fail || flags == 0) {
        return false;
    }
    // Some byte is invalid: character by character, the shortest run of up to four bytes that
    // converts being one character (no code page has a valid character that starts another).
    for (size_t i = 0; i < bytes.size();) {
        wchar_t unit[8];
        int got = 0;
        size_t used = 0;
        for (size_t len = 1; len <= 4 && i + len <= bytes.size() && got <= 0; ++len) {
            got = ToWide(codePage, flags, bytes.substr(i, len), unit, 8);
            used = len;
        }
        if (got > 0) {
            out.append(unit, static_cast<size_t>(got));
            i += used;
        } else {
            out += L'\xFFFD';
            ++i;
        }
    }
    return true;
}

bool AppendUtf16(std::string_view bytes, bool bigEndian, InvalidBytes onInvalid,
                 std::wstring& out) {
    // An odd last byte is a cut-off unit.
    if (bytes.size() % 2 != 0 && onInvalid == InvalidBytes::Fail) {
        return false;
    }
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        out += static_cast<wchar_t>(bigEndian ? (first << 8) | second : first | (second << 8));
    }
    if (bytes.size() % 2 != 0) {
        out += L'\xFFFD';
    }
    return true;
}

// ISO-2022-JP and its -2 extension (RFC 1468, RFC 1554): escape sequences switch between
// ASCII and two-byte sets of 7-bit bytes, which are the EUC bytes of the same set less 0x80.
// Each run is turned into those EUC bytes and decoded by the code page of that set.
bool AppendIso2022Jp(std::string_view bytes, InvalidBytes onInvalid, std::wstring& out) {
    enum class Set { Ascii, Jis0208, Jis0212, Katakana, Gb2312, Ksc5601 };
    Set set = Set::Ascii;
    char g2 = 0;      // the 96-character set ESC . designates for ESC N: 'A' Latin-1, 'F' Greek
    std::string run;  // EUC bytes of the current two-byte set, not yet decoded
    const auto flush = [&]() {
        if (run.empty()) {
            return true;
        }
        const UINT codePage = set == Set::Gb2312 ? 936 : set == Set::Ksc5601 ? 949 : 20932;
        const bool ok = AppendDecoded(codePage, run, onInvalid, out);
        run.clear();
        return ok;
    };
    const auto invalid = [&]() {
        if (onInvalid == InvalidBytes::Fail) {
            return false;
        }
        out += L'\xFFFD';
        return true;
    };
    const auto startsWith = [&](size_t at, std::string_view what) {
        return bytes.substr(at, what.size()) == what;
    };
    struct Escape {
        std::string_view sequence;
        Set set;
    };
    static constexpr Escape kEscapes[] = {
        {"\x1B(B", Set::Ascii},    {"\x1B(J", Set::Ascii},    {"\x1B(I", Set::Katakana},
        {"\x1B$@", Set::Jis0208},  {"\x1B$B", Set::Jis0208},  {"\x1B$A", Set::Gb2312},
        {"\x1B$(C", Set::Ksc5601}, {"\x1B$(D", Set::Jis0212},
    };
    for (size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == 0x1B) {
            bool known = false;
            for (const Escape& escape : kEscapes) {
                if (startsWith(i, escape.sequence)) {
                    if (!flush()) {
                        return false;
                    }
                    set = escape.set;
                    i += escape.sequence.size();
                    known = true;
                    break;
                }
            }
            if (!known && (startsWith(i, "\x1B.A") || startsWith(i, "\x1B.F"))) {
                g2 = bytes[i + 2];
                i += 3;
                known = true;
            }
            if (!known && startsWith(i, "\x1BN") && g2 != 0 && i + 2 < bytes.size() &&
                static_cast<unsigned char>(bytes[i + 2]) >= 0x20 &&
                static_cast<unsigned char>(bytes[i + 2]) < 0x80) {
                if (!flush()) {
                    return false;
                }
                const char high = static_cast<char>(bytes[i + 2] | 0x80);
                if (!AppendDecoded(g2 == 'A' ? 28591 : 28597, std::string_view(&high, 1), onInvalid,
                                   out)) {
                    return false;
                }
                i += 3;
                known = true;
            }
            if (!known) {
                if (!flush() || !invalid()) {
                    return false;
                }
                ++i;
            }
            continue;
        }
        if (b >= 0x80) {
            if (!flush() || !invalid()) {
                return false;
            }
            ++i;
            continue;
        }
        // Line ends and other controls are themselves in every set.
        if (set == Set::Ascii || b < 0x21 || b == 0x7F) {
            if (!flush()) {
                return false;
            }
            out += static_cast<wchar_t>(b);
            ++i;
            continue;
        }
        if (set == Set::Katakana) {
            run += '\x8E';
            run += static_cast<char>(b | 0x80);
            ++i;
            continue;
        }
        const auto next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0U;
        if (next < 0x21 || next > 0x7E) {
            if (!flush() || !invalid()) {
                return false;
            }
            ++i;
            continue;
        }
        if (set == Set::Jis0212) {
            run += '\x8F';
        }
        run += static_cast<char>(b | 0x80);
        run += static_cast<char>(next | 0x80);
        i += 2;
    }
    return flush();
}

bool WideToUtf8(const std::wstring& wide, std::string& out) {
    out.clear();
    if (wide.empty()) {
        return true;
    }
    const int size = static_cast<int>(wide.size());
    const int n =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0) {
        return false;
    }
    out.assign(static_cast<size_t>(n), '\0');
    return ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, out.data(), n, nullptr, nullptr) ==
           n;
}

}  // namespace

bool ConvertToUtf8(std::string_view bytes, std::string_view charset, InvalidBytes onInvalid,
                   std::string& out) {
    const UINT codePage = Available(CodePageOf(charset));
    if (codePage == 0 || bytes.size() > 0x3FFFFFFF) {
        return false;
    }
    std::wstring wide;
    bool ok = false;
    if (codePage == kUtf16Le || codePage == kUtf16Be) {
        ok = AppendUtf16(bytes, codePage == kUtf16Be, onInvalid, wide);
    } else if (codePage == kIso2022Jp) {
        ok = AppendIso2022Jp(bytes, onInvalid, wide);
    } else {
        ok = AppendDecoded(codePage, bytes, onInvalid, wide);
    }
    return ok && WideToUtf8(wide, out);
}
