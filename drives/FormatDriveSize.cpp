#include "drives/FormatDriveSize.h"

#include <charconv>

namespace {

// to_chars, unlike printf, ignores the locale that the GUI toolkit sets up: the decimal mark
// stays a point.
std::string TwoDecimals(double value, const char* unit) {
    char text[64];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    std::string out(text, error == std::errc{} ? end : text);
    out += unit;
    return out;
}

}  // namespace

std::string FormatDriveSize(uint64_t bytes) {
    const double value = static_cast<double>(bytes);
    if (value / 1073741824.0 < 1.0) {
        return TwoDecimals(value / 1048576.0, " MB");
    }
    return TwoDecimals(value / 1073741824.0, " GB");
}
