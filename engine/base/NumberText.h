#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

// The value of one hexadecimal digit, either case; -1 for any other byte.
constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// value with two decimals and a point as the decimal mark. Unlike printf, to_chars ignores the
// locale that the GUI toolkit installs at start-up, so "1.50" never turns into "1,50".
inline std::string FixedTwoDecimals(double value) {
    char text[64];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return std::string(text, error == std::errc{} ? end : text);
}

// A size in bytes as the program shows it everywhere: whole bytes below 1 KiB ("512 bytes"),
// else rounded to two decimals in the binary unit, named as such, that keeps the rounded figure
// below 1024 ("1.50 KiB", "70.68 MiB", "64.35 GiB", "1.82 TiB").
inline std::string ByteSizeText(uint64_t bytes) {
    if (bytes < 1024) {
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    }
    static constexpr const char* kUnits[] = {" KiB", " MiB", " GiB", " TiB", " PiB", " EiB"};
    double value = static_cast<double>(bytes) / 1024.0;
    size_t unit = 0;
    // 1023.995 and above would print as "1024.00": that is the next unit's 1.00.
    while (value >= 1023.995 && unit + 1 < std::size(kUnits)) {
        value /= 1024.0;
        ++unit;
    }
    return FixedTwoDecimals(value) + kUnits[unit];
}

// The size text shown for a file: ByteSizeText ("1023 bytes", "1.50 KiB", "70.68 MiB").
inline std::string FormatFileSize(uint64_t bytes) {
    return ByteSizeText(bytes);
}
