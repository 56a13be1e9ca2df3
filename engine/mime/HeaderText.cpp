#include "engine/mime/HeaderText.h"

#include <algorithm>

#include "engine/mime/CMimeCodeBase64.h"
#include "engine/mime/CMimeCodeQP.h"
#include "engine/mime/DisplayText.h"
#include "engine/mime/MimeChar.h"

namespace HeaderText {

namespace {

struct EncodedWord {
    std::string_view charset;
    char letter = 0;
    std::string_view text;
    size_t length = 0;  // of the whole word, "=?" to "?="
};

// An encoded word "=?charset?B|Q?text?=" starting at pos (RFC 2047 2). The text runs to the
// next "?=" (not required to be a token: real mail puts blanks in it).
bool ReadEncodedWord(std::string_view s, size_t pos, EncodedWord& word) {
    if (s.compare(pos, 2, "=?") != 0) {
        return false;
    }
    const size_t q = s.find('?', pos + 2);
    if (q == std::string_view::npos || q == pos + 2 || q + 2 >= s.size() || s[q + 2] != '?') {
        return false;
    }
    const char letter = MimeChar::ToLowerAscii(s[q + 1]);
    if (letter != 'b' && letter != 'q') {
        return false;
    }
    const size_t close = s.find("?=", q + 3);
    if (close == std::string_view::npos) {
        return false;
    }
    word.charset = s.substr(pos + 2, q - pos - 2);
    word.letter = letter;
    word.text = s.substr(q + 3, close - q - 3);
    word.length = close + 2 - pos;
    return true;
}

void AppendDecoded(const EncodedWord& word, std::string& bytes) {
    const size_t at = bytes.size();
    const auto length = static_cast<int64_t>(word.text.size());
    bytes.resize(at + word.text.size() + 2);
    const int64_t n =
        word.letter == 'b'
            ? CMimeCodeBase64::Decode(word.text.data(), length, bytes.data() + at, length + 2)
            : CMimeCodeQP::Decode(word.text.data(), length, bytes.data() + at, length + 2, true);
    bytes.resize(at + static_cast<size_t>(std::max<int64_t>(n, 0)));
}

bool AllBlank(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return MimeChar::IsWhitespaceChar(c); });
}

}  // namespace

std::string Unfold(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (const char c : raw) {
        if (c != '\r' && c != '\n') {
            out += c;
        }
    }
    return out;
}

std::string Decode(std::string_view raw, std::string_view fallbackCharset) {
    std::string unfolded;
    std::string_view s = raw;
    if (s.find_first_of("\r\n") != std::string_view::npos) {
        unfolded = Unfold(raw);
        s = unfolded;
    }
    if (s.find("=?") == std::string_view::npos) {
        return UndeclaredToDisplayText(s, fallbackCharset);
    }
    std::string out;
    std::string pendingBytes;  // decoded words of one charset not converted yet
    std::string_view pendingCharset;
    const auto flush = [&] {
        if (!pendingBytes.empty() || !pendingCharset.empty()) {
            out += ToDisplayText(pendingBytes, pendingCharset);
        }
        pendingBytes.clear();
        pendingCharset = {};
    };
    size_t plainStart = 0;
    bool afterWord = false;
    for (size_t pos = s.find("=?"); pos != std::string_view::npos;) {
        EncodedWord word;
        if (!ReadEncodedWord(s, pos, word)) {
            pos = s.find("=?", pos + 1);
            continue;
        }
        const std::string_view plain = s.substr(plainStart, pos - plainStart);
        const bool sameCharset = MimeChar::EqualsNoCase(word.charset, pendingCharset);
        // Blanks between two encoded words go whatever their charsets (RFC 2047 6.2): a sender
        // that wants a blank there puts it inside a word.
        if (!(afterWord && AllBlank(plain))) {
            flush();
            out += UndeclaredToDisplayText(plain, fallbackCharset);
        }
        if (!sameCharset) {
            flush();
        }
        pendingCharset = word.charset;
        AppendDecoded(word, pendingBytes);
        afterWord = true;
        plainStart = pos + word.length;
        pos = s.find("=?", plainStart);
    }
    flush();
    out += UndeclaredToDisplayText(s.substr(plainStart), fallbackCharset);
    return out;
}

}  // namespace HeaderText
