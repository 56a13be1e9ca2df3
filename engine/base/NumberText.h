#pragma once

#include <charconv>
#include <string>

// value with two decimals and a point as the decimal mark. Unlike printf, to_chars ignores the
// locale that the GUI toolkit installs at start-up, so "1.50" never turns into "1,50".
inline std::string FixedTwoDecimals(double value) {
    char text[64];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return std::string(text, error == std::errc{} ? end : text);
}
