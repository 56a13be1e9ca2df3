#include "engine/mailbox/HeaderResync.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>

namespace HeaderResync {

namespace {

// Longest field name looked at; a longer run of name bytes is no field.
constexpr std::ptrdiff_t kFieldName = 256;

// The fields found at the top of stored mail: Thunderbird's own (written before everything
// else), the trace fields a server prepends on delivery (RFC 5321 section 4.4), and the first
// fields of a message a mail program sends.
constexpr std::string_view kFirstFields[] = {
    "x-mozilla-status",
    "x-mozilla-status2",
    "x-mozilla-keys",
    "x-account-key",
    "x-uidl",
    "x-identity-key",
    "fcc",
    "return-path",
    "received",
    "x-received",
    "delivered-to",
    "x-original-to",
    "envelope-to",
    "dkim-signature",
    "arc-seal",
    "authentication-results",
    "from",
    "date",
    "message-id",
};

constexpr std::string_view kFieldsAfterSeparator[] = {
    "x-mozilla-status",
    "return-path",
    "delivered-to",
    "received",
};

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool NameIn(std::string_view name, const std::string_view* begin, const std::string_view* end) {
    return std::any_of(begin, end, [name](std::string_view field) {
        return field.size() == name.size() &&
               std::equal(field.begin(), field.end(), name.begin(),
                          [](char a, char b) { return a == Lower(b); });
    });
}

}  // namespace

bool IsFirstFieldName(std::string_view name) {
    return NameIn(name, std::begin(kFirstFields), std::end(kFirstFields));
}

bool IsMozillaStatusName(std::string_view name) {
    return NameIn(name, std::begin(kFieldsAfterSeparator), std::begin(kFieldsAfterSeparator) + 1);
}

bool IsFieldAfterSeparator(std::string_view name) {
    return NameIn(name, std::begin(kFieldsAfterSeparator), std::end(kFieldsAfterSeparator));
}

std::string_view FieldName(const char* p, const char* end) {
    const char* c = p;
    while (c < end && c - p<kFieldName&& * c> ' ' && *c < 127 && *c != ':') {
        ++c;
    }
    const char* nameEnd = c;
    while (c < end && (*c == ' ' || *c == '\t')) {
        ++c;
    }
    if (nameEnd == p || c == end || *c != ':') {
        return {};
    }
    return {p, static_cast<size_t>(nameEnd - p)};
}

bool IsHeaderLine(const char* p, const char* eol) {
    if (!FieldName(p, eol).empty()) {
        return true;
    }
    // A folded line: a blank, then some text on the same line.
    return p < eol && (*p == ' ' || *p == '\t') &&
           std::any_of(p, eol, [](char c) { return c != ' ' && c != '\t' && c != '\r'; });
}

bool IsDamageByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && u != 0x1B) || u == 0x7F;
}

bool HasTime(const char* p, const char* end) {
    for (const char* c = p;
         (c = static_cast<const char*>(std::memchr(c, ':', static_cast<size_t>(end - c)))) !=
         nullptr;
         ++c) {
        if (c > p && IsDigit(c[-1]) && end - c >= 3 && IsDigit(c[1]) && IsDigit(c[2])) {
            return true;
        }
    }
    return false;
}

bool HasYear(const char* p, const char* end) {
    for (const char* c = p; end - c >= 4; ++c) {
        if (IsDigit(c[0]) && IsDigit(c[1]) && IsDigit(c[2]) && IsDigit(c[3]) &&
            (c == p || (!IsDigit(c[-1]) && c[-1] != ':' && c[-1] != '+' && c[-1] != '-')) &&
            (end - c == 4 || (!IsDigit(c[4]) && c[4] != ':'))) {
            return true;
        }
    }
    return false;
}

bool IsDamagedSeparator(const char* p, const char* eol) {
    if (p < eol && *p == '>') {
        ++p;  // an escaped separator ">From - ..."
    }
    if (eol - p < 7) {
        return false;
    }
    constexpr std::string_view kSeparator = "from -";
    int wrong = 0;
    for (size_t i = 0; i < kSeparator.size(); ++i) {
        wrong += Lower(static_cast<char>(p[i] & 0x7F)) != kSeparator[i] ? 1 : 0;
    }
    const bool dropped = wrong > 1 && std::memcmp(p, "From-", 5) == 0;  // the blank lost
    if (wrong > 1 && !dropped) {
        return false;
    }
    const char* const date = p + (dropped ? 5 : 6);
    return HasTime(date, eol) && HasYear(date, eol);
}

}  // namespace HeaderResync
