#include "engine/mime/MailDate.h"

#include <array>

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text cut into words, numbers and the signs that matter; comments and other signs go.
struct Token {
    enum class Kind { Word, Number, Colon, Sign } kind;
    std::string_view text;
};

// At most kMaxTokens: a date-time needs about a dozen; the rest is never looked at.
constexpr size_t kMaxTokens = 24;

struct TokenList {
    std::array<Token, kMaxTokens> items{};
    size_t count = 0;
    [[nodiscard]] size_t size() const { return count; }
    const Token& operator[](size_t i) const { return items[i]; }
    void push_back(const Token& token) { items[count++] = token; }
};

TokenList Tokens(std::string_view text) {
    TokenList tokens;
    size_t i = 0;
    int comment = 0;
    while (i < text.size() && tokens.size() < kMaxTokens) {
        const char c = text[i];
        if (c == '(') {
            ++comment;
            ++i;
        } else if (c == ')') {
            comment = comment > 0 ? comment - 1 : 0;
            ++i;
        } else if (comment > 0) {
            ++i;
        } else if (IsDigit(c) || IsAlpha(c)) {
            const size_t start = i;
            const bool digits = IsDigit(c);
            while (i < text.size() && (digits ? IsDigit(text[i]) : IsAlpha(text[i]))) {
                ++i;
            }
            tokens.push_back(
                {digits ? Token::Kind::Number : Token::Kind::Word, text.substr(start, i - start)});
        } else if (c == ':') {
            tokens.push_back({Token::Kind::Colon, text.substr(i, 1)});
            ++i;
        } else if (c == '+' || c == '-') {
            tokens.push_back({Token::Kind::Sign, text.substr(i, 1)});
            ++i;
        } else {
            ++i;
        }
    }
    return tokens;
}

bool Equals(std::string_view word, std::string_view lower) {
    if (word.size() != lower.size()) {
        return false;
    }
    for (size_t i = 0; i < word.size(); ++i) {
        if (Lower(word[i]) != lower[i]) {
            return false;
        }
    }
    return true;
}

int MonthOf(std::string_view word) {
    static constexpr std::array<std::string_view, 12> kMonths = {
        "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    if (word.size() < 3) {
        return 0;
    }
    for (size_t m = 0; m < kMonths.size(); ++m) {
        if (Equals(word.substr(0, 3), kMonths[m])) {
            return static_cast<int>(m) + 1;
        }
    }
    return 0;
}

int64_t Number(std::string_view digits) {
    int64_t value = 0;
    for (const char c : digits.substr(0, 9)) {
        value = value * 10 + (c - '0');
    }
    return value;
}

// Minutes east of UTC of a zone name (RFC 5322 section 4.3); 0 for any other name.
int ZoneMinutes(std::string_view word) {
    static constexpr std::array<std::pair<std::string_view, int>, 8> kZones = {{
        {"edt", -4 * 60},
        {"est", -5 * 60},
        {"cdt", -5 * 60},
        {"cst", -6 * 60},
        {"mdt", -6 * 60},
        {"mst", -7 * 60},
        {"pdt", -7 * 60},
        {"pst", -8 * 60},
    }};
    for (const auto& [name, minutes] : kZones) {
        if (Equals(word, name)) {
            return minutes;
        }
    }
    return 0;
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2 ? 1 : 0;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}  // namespace

std::optional<int64_t> ParseMailDate(std::string_view text) {
    const TokenList tokens = Tokens(text);
    size_t i = 0;
    auto at = [&](size_t k, Token::Kind kind) {
        return k < tokens.size() && tokens[k].kind == kind;
    };
    // The day name, when there is one, comes first.
    if (at(i, Token::Kind::Word) && MonthOf(tokens[i].text) == 0) {
        ++i;
    }
    int64_t day = 0;
    int month = 0;
    // "5 Jan 2023", and the "Jan 5 2023" some programs write.
    if (at(i, Token::Kind::Number) && at(i + 1, Token::Kind::Word)) {
        day = Number(tokens[i].text);
        month = MonthOf(tokens[i + 1].text);
    } else if (at(i, Token::Kind::Word) && at(i + 1, Token::Kind::Number)) {
        month = MonthOf(tokens[i].text);
        day = Number(tokens[i + 1].text);
    }
    i += 2;
    if (month == 0 || day < 1 || day > 31 || !at(i, Token::Kind::Number)) {
        return std::nullopt;
    }
    const std::string_view yearDigits = tokens[i].text;
    int64_t year = Number(yearDigits);
    if (yearDigits.size() == 2) {
        year += year < 50 ? 2000 : 1900;
    } else if (yearDigits.size() == 3) {
        year += 1900;
    } else if (yearDigits.size() != 4) {
        return std::nullopt;
    }
    ++i;
    if (!at(i, Token::Kind::Number) || !at(i + 1, Token::Kind::Colon) ||
        !at(i + 2, Token::Kind::Number)) {
        return std::nullopt;
    }
    const int64_t hour = Number(tokens[i].text);
    const int64_t minute = Number(tokens[i + 2].text);
    i += 3;
    int64_t second = 0;
    if (at(i, Token::Kind::Colon) && at(i + 1, Token::Kind::Number)) {
        second = Number(tokens[i + 1].text);
        i += 2;
    }
    if (hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }
    int zone = 0;
    if (at(i, Token::Kind::Sign) && at(i + 1, Token::Kind::Number) &&
        tokens[i + 1].text.size() == 4) {
        const int64_t hhmm = Number(tokens[i + 1].text);
        zone = static_cast<int>((hhmm / 100) * 60 + hhmm % 100);
        if (tokens[i].text == "-") {
            zone = -zone;
        }
    } else if (at(i, Token::Kind::Word)) {
        zone = ZoneMinutes(tokens[i].text);
    }
    const int64_t days = DaysFromCivil(year, month, day);
    return days * 86400 + hour * 3600 + minute * 60 + second - int64_t{zone} * 60;
}
