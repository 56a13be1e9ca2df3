#include "engine/mime/CharsetLabels.h"

#include <algorithm>
#include <utility>

#include "engine/mime/MimeChar.h"

namespace CharsetLabels {

namespace {

struct Label {
    std::string_view label;
    std::string_view iconvName;
};

// The labels of the standard's encodings.json, each with the decoder used for it.
constexpr Label kLabels[] = {
    {"unicode-1-1-utf-8", "UTF-8"},
    {"unicode11utf8", "UTF-8"},
    {"unicode20utf8", "UTF-8"},
    {"utf-8", "UTF-8"},
    {"utf8", "UTF-8"},
    {"x-unicode20utf8", "UTF-8"},
    {"866", "IBM866"},
    {"cp866", "IBM866"},
    {"csibm866", "IBM866"},
    {"ibm866", "IBM866"},
    {"csisolatin2", "ISO-8859-2"},
    {"iso-8859-2", "ISO-8859-2"},
    {"iso-ir-101", "ISO-8859-2"},
    {"iso8859-2", "ISO-8859-2"},
    {"iso88592", "ISO-8859-2"},
    {"iso_8859-2", "ISO-8859-2"},
    {"iso_8859-2:1987", "ISO-8859-2"},
    {"l2", "ISO-8859-2"},
    {"latin2", "ISO-8859-2"},
    {"csisolatin3", "ISO-8859-3"},
    {"iso-8859-3", "ISO-8859-3"},
    {"iso-ir-109", "ISO-8859-3"},
    {"iso8859-3", "ISO-8859-3"},
    {"iso88593", "ISO-8859-3"},
    {"iso_8859-3", "ISO-8859-3"},
    {"iso_8859-3:1988", "ISO-8859-3"},
    {"l3", "ISO-8859-3"},
    {"latin3", "ISO-8859-3"},
    {"csisolatin4", "ISO-8859-4"},
    {"iso-8859-4", "ISO-8859-4"},
    {"iso-ir-110", "ISO-8859-4"},
    {"iso8859-4", "ISO-8859-4"},
    {"iso88594", "ISO-8859-4"},
    {"iso_8859-4", "ISO-8859-4"},
    {"iso_8859-4:1988", "ISO-8859-4"},
    {"l4", "ISO-8859-4"},
    {"latin4", "ISO-8859-4"},
    {"csisolatincyrillic", "ISO-8859-5"},
    {"cyrillic", "ISO-8859-5"},
    {"iso-8859-5", "ISO-8859-5"},
    {"iso-ir-144", "ISO-8859-5"},
    {"iso8859-5", "ISO-8859-5"},
    {"iso88595", "ISO-8859-5"},
    {"iso_8859-5", "ISO-8859-5"},
    {"iso_8859-5:1988", "ISO-8859-5"},
    {"arabic", "ISO-8859-6"},
    {"asmo-708", "ISO-8859-6"},
    {"csiso88596e", "ISO-8859-6"},
    {"csiso88596i", "ISO-8859-6"},
    {"csisolatinarabic", "ISO-8859-6"},
    {"ecma-114", "ISO-8859-6"},
    {"iso-8859-6", "ISO-8859-6"},
    {"iso-8859-6-e", "ISO-8859-6"},
    {"iso-8859-6-i", "ISO-8859-6"},
    {"iso-ir-127", "ISO-8859-6"},
    {"iso8859-6", "ISO-8859-6"},
    {"iso88596", "ISO-8859-6"},
    {"iso_8859-6", "ISO-8859-6"},
    {"iso_8859-6:1987", "ISO-8859-6"},
    {"csisolatingreek", "ISO-8859-7"},
    {"ecma-118", "ISO-8859-7"},
    {"elot_928", "ISO-8859-7"},
    {"greek", "ISO-8859-7"},
    {"greek8", "ISO-8859-7"},
    {"iso-8859-7", "ISO-8859-7"},
    {"iso-ir-126", "ISO-8859-7"},
    {"iso8859-7", "ISO-8859-7"},
    {"iso88597", "ISO-8859-7"},
    {"iso_8859-7", "ISO-8859-7"},
    {"iso_8859-7:1987", "ISO-8859-7"},
    {"sun_eu_greek", "ISO-8859-7"},
    {"csiso88598e", "ISO-8859-8"},
    {"csisolatinhebrew", "ISO-8859-8"},
    {"hebrew", "ISO-8859-8"},
    {"iso-8859-8", "ISO-8859-8"},
    {"iso-8859-8-e", "ISO-8859-8"},
    {"iso-ir-138", "ISO-8859-8"},
    {"iso8859-8", "ISO-8859-8"},
    {"iso88598", "ISO-8859-8"},
    {"iso_8859-8", "ISO-8859-8"},
    {"iso_8859-8:1988", "ISO-8859-8"},
    {"visual", "ISO-8859-8"},
    // ISO-8859-8-I differs from ISO-8859-8 only in the direction of the text, not its bytes.
    {"csiso88598i", "ISO-8859-8"},
    {"iso-8859-8-i", "ISO-8859-8"},
    {"logical", "ISO-8859-8"},
    {"csisolatin6", "ISO-8859-10"},
    {"iso-8859-10", "ISO-8859-10"},
    {"iso-ir-157", "ISO-8859-10"},
    {"iso8859-10", "ISO-8859-10"},
    {"iso885910", "ISO-8859-10"},
    {"l6", "ISO-8859-10"},
    {"latin6", "ISO-8859-10"},
    {"iso-8859-13", "ISO-8859-13"},
    {"iso8859-13", "ISO-8859-13"},
    {"iso885913", "ISO-8859-13"},
    {"iso-8859-14", "ISO-8859-14"},
    {"iso8859-14", "ISO-8859-14"},
    {"iso885914", "ISO-8859-14"},
    {"csisolatin9", "ISO-8859-15"},
    {"iso-8859-15", "ISO-8859-15"},
    {"iso8859-15", "ISO-8859-15"},
    {"iso885915", "ISO-8859-15"},
    {"iso_8859-15", "ISO-8859-15"},
    {"l9", "ISO-8859-15"},
    {"iso-8859-16", "ISO-8859-16"},
    {"cskoi8r", "KOI8-R"},
    {"koi", "KOI8-R"},
    {"koi8", "KOI8-R"},
    {"koi8-r", "KOI8-R"},
    {"koi8_r", "KOI8-R"},
    {"koi8-ru", "KOI8-U"},
    {"koi8-u", "KOI8-U"},
    {"csmacintosh", "MACINTOSH"},
    {"mac", "MACINTOSH"},
    {"macintosh", "MACINTOSH"},
    {"x-mac-roman", "MACINTOSH"},
    {"dos-874", "CP874"},
    {"iso-8859-11", "CP874"},
    {"iso8859-11", "CP874"},
    {"iso885911", "CP874"},
    {"tis-620", "CP874"},
    {"windows-874", "CP874"},
    {"cp1250", "CP1250"},
    {"windows-1250", "CP1250"},
    {"x-cp1250", "CP1250"},
    {"cp1251", "CP1251"},
    {"windows-1251", "CP1251"},
    {"x-cp1251", "CP1251"},
    {"ansi_x3.4-1968", "US-ASCII"},
    {"ascii", "US-ASCII"},
    {"cp1252", "CP1252"},
    {"cp819", "CP1252"},
    {"csisolatin1", "CP1252"},
    {"ibm819", "CP1252"},
    {"iso-8859-1", "CP1252"},
    {"iso-ir-100", "CP1252"},
    {"iso8859-1", "CP1252"},
    {"iso88591", "CP1252"},
    {"iso_8859-1", "CP1252"},
    {"iso_8859-1:1987", "CP1252"},
    {"l1", "CP1252"},
    {"latin1", "CP1252"},
    {"us-ascii", "US-ASCII"},
    {"windows-1252", "CP1252"},
    {"x-cp1252", "CP1252"},
    {"cp1253", "CP1253"},
    {"windows-1253", "CP1253"},
    {"x-cp1253", "CP1253"},
    {"cp1254", "CP1254"},
    {"csisolatin5", "CP1254"},
    {"iso-8859-9", "CP1254"},
    {"iso-ir-148", "CP1254"},
    {"iso8859-9", "CP1254"},
    {"iso88599", "CP1254"},
    {"iso_8859-9", "CP1254"},
    {"iso_8859-9:1989", "CP1254"},
    {"l5", "CP1254"},
    {"latin5", "CP1254"},
    {"windows-1254", "CP1254"},
    {"x-cp1254", "CP1254"},
    {"cp1255", "CP1255"},
    {"windows-1255", "CP1255"},
    {"x-cp1255", "CP1255"},
    {"cp1256", "CP1256"},
    {"windows-1256", "CP1256"},
    {"x-cp1256", "CP1256"},
    {"cp1257", "CP1257"},
    {"windows-1257", "CP1257"},
    {"x-cp1257", "CP1257"},
    {"cp1258", "CP1258"},
    {"windows-1258", "CP1258"},
    {"x-cp1258", "CP1258"},
    {"x-mac-cyrillic", "MAC-CYRILLIC"},
    {"x-mac-ukrainian", "MAC-CYRILLIC"},
    {"chinese", "GB18030"},
    {"csgb2312", "GB18030"},
    {"csiso58gb231280", "GB18030"},
    {"gb2312", "GB18030"},
    {"gb_2312", "GB18030"},
    {"gb_2312-80", "GB18030"},
    {"gbk", "GB18030"},
    {"iso-ir-58", "GB18030"},
    {"x-gbk", "GB18030"},
    {"gb18030", "GB18030"},
    {"big5", "BIG5-HKSCS"},
    {"big5-hkscs", "BIG5-HKSCS"},
    {"cn-big5", "BIG5-HKSCS"},
    {"csbig5", "BIG5-HKSCS"},
    {"x-x-big5", "BIG5-HKSCS"},
    {"cseucpkdfmtjapanese", "EUC-JP"},
    {"euc-jp", "EUC-JP"},
    {"x-euc-jp", "EUC-JP"},
    {"csiso2022jp", "ISO-2022-JP-2"},
    {"iso-2022-jp", "ISO-2022-JP-2"},
    {"csshiftjis", "CP932"},
    {"ms932", "CP932"},
    {"ms_kanji", "CP932"},
    {"shift-jis", "CP932"},
    {"shift_jis", "CP932"},
    {"sjis", "CP932"},
    {"windows-31j", "CP932"},
    {"x-sjis", "CP932"},
    {"cseuckr", "CP949"},
    {"csksc56011987", "CP949"},
    {"euc-kr", "CP949"},
    {"iso-ir-149", "CP949"},
    {"korean", "CP949"},
    {"ks_c_5601-1987", "CP949"},
    {"ks_c_5601-1989", "CP949"},
    {"ksc5601", "CP949"},
    {"ksc_5601", "CP949"},
    {"windows-949", "CP949"},
    {"csiso2022kr", "ISO-2022-KR"},
    {"hz-gb-2312", "HZ"},
    {"iso-2022-cn", "ISO-2022-CN"},
    {"iso-2022-cn-ext", "ISO-2022-CN-EXT"},
    {"iso-2022-kr", "ISO-2022-KR"},
    {"unicodefffe", "UTF-16BE"},
    {"utf-16be", "UTF-16BE"},
    {"csunicode", "UTF-16LE"},
    {"iso-10646-ucs-2", "UTF-16LE"},
    {"ucs-2", "UTF-16LE"},
    {"unicode", "UTF-16LE"},
    {"unicodefeff", "UTF-16LE"},
    {"utf-16", "UTF-16LE"},
    {"utf-16le", "UTF-16LE"},
    {"x-user-defined", "X-USER-DEFINED"},
    // Labels outside the standard that real mail carries. Other spellings of the labels above
    // ("iso8859_1", "latin-2", "cp-1250") are respelt before the lookup (Respell).
    {"ansi_x3.4-1986", "US-ASCII"},
    {"csascii", "US-ASCII"},
    {"iso646-us", "US-ASCII"},
    {"iso_646.irv:1991", "US-ASCII"},
    {"iso-ir-6", "US-ASCII"},
    {"cp367", "US-ASCII"},
    {"ibm367", "US-ASCII"},
    {"us", "US-ASCII"},
    {"utf-7", "UTF-7"},
    {"utf7", "UTF-7"},
    {"unicode-1-1-utf-7", "UTF-7"},
    {"unicode-2-0-utf-7", "UTF-7"},
    {"x-unicode-2-0-utf-7", "UTF-7"},
    {"csunicode11utf7", "UTF-7"},
    {"iso-8859-16", "ISO-8859-16"},
    {"iso-ir-226", "ISO-8859-16"},
    {"latin7", "ISO-8859-13"},
    {"latin8", "ISO-8859-14"},
    {"latin9", "ISO-8859-15"},
    {"latin10", "ISO-8859-16"},
    {"l7", "ISO-8859-13"},
    {"l8", "ISO-8859-14"},
    {"l10", "ISO-8859-16"},
    {"x-mac-ce", "X-MAC-CE"},
    {"x-mac-centraleurroman", "X-MAC-CE"},
    {"maccentraleurope", "X-MAC-CE"},
    {"x-mac-greek", "X-MAC-GREEK"},
    {"macgreek", "X-MAC-GREEK"},
    {"x-mac-turkish", "X-MAC-TURKISH"},
    {"macturkish", "X-MAC-TURKISH"},
    {"x-mac-icelandic", "X-MAC-ICELANDIC"},
    {"maciceland", "X-MAC-ICELANDIC"},
    {"x-mac-croatian", "X-MAC-CROATIAN"},
    {"maccroatian", "X-MAC-CROATIAN"},
    {"x-mac-romanian", "X-MAC-ROMANIAN"},
    {"macromania", "X-MAC-ROMANIAN"},
    {"maccyrillic", "MAC-CYRILLIC"},
    {"macroman", "MACINTOSH"},
    {"ms-ansi", "CP1252"},
    {"ms-ee", "CP1250"},
    {"ms-cyrl", "CP1251"},
    {"ms-greek", "CP1253"},
    {"ms-turk", "CP1254"},
    {"ms-hebr", "CP1255"},
    {"ms-arab", "CP1256"},
    {"ms936", "GB18030"},
    {"ms949", "CP949"},
    {"ms950", "BIG5-HKSCS"},
};

std::string_view Trim(std::string_view s) {
    while (!s.empty() && MimeChar::IsWhitespaceChar(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && MimeChar::IsWhitespaceChar(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

std::string_view Find(std::string_view label) {
    for (const Label& entry : kLabels) {
        if (MimeChar::EqualsNoCase(entry.label, label)) {
            return entry.iconvName;
        }
    }
    return {};
}

bool IsSeparator(char c) {
    return c == '-' || c == '_' || c == ' ';
}

bool AllDigits(std::string_view s) {
    return !s.empty() && s.size() <= 5 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The label in the table's spelling: "iso8859_1", "iso_8859_1", "ISO 8859-1:1987" as
// "iso-8859-1"; "latin-2" as "latin2"; "cp-1250", "cp_850" and "ms-1252" as "cp1250", "cp850",
// "cp1252"; empty when the label has none of these shapes.
std::string Respell(std::string_view label) {
    std::string lower;
    for (const char c : label) {
        lower += MimeChar::ToLowerAscii(c);
    }
    std::string_view s = lower;
    const auto skipSeparator = [&s] {
        if (!s.empty() && IsSeparator(s.front())) {
            s.remove_prefix(1);
        }
    };
    if (s.starts_with("iso")) {
        s.remove_prefix(3);
        skipSeparator();
        if (!s.starts_with("8859")) {
            return {};
        }
        s.remove_prefix(4);
        skipSeparator();
        s = s.substr(0, s.find(':'));  // the year of the standard
        return AllDigits(s) ? "iso-8859-" + std::string(s) : std::string();
    }
    for (const auto& [prefix, canonical] :
         {std::pair<std::string_view, std::string_view>{"latin", "latin"},
          {"cp", "cp"},
          {"ms", "cp"}}) {
        if (s.starts_with(prefix)) {
            s.remove_prefix(prefix.size());
            skipSeparator();
            return AllDigits(s) ? std::string(canonical) + std::string(s) : std::string();
        }
    }
    return {};
}

}  // namespace

std::string ToIconvName(std::string_view label) {
    label = Trim(label);
    if (const std::string_view name = Find(label); !name.empty()) {
        return std::string(name);
    }
    const std::string respelt = Respell(label);
    if (respelt.empty()) {
        return {};
    }
    if (const std::string_view name = Find(respelt); !name.empty()) {
        return std::string(name);
    }
    // A Windows or IBM code page by its number: both converters know "CP" and the number.
    if (respelt.starts_with("cp")) {
        std::string name = respelt;
        name[0] = 'C';
        name[1] = 'P';
        return name;
    }
    return {};
}

}  // namespace CharsetLabels
