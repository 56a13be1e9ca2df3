#pragma once

#include <algorithm>
#include <string_view>

// Which case rule a natural comparison follows.
enum class LetterCase { Matters, Ignored };

// Compares a and b with runs of digits taken by value ("Box 2" before "Box 10", leading zeros
// saying nothing), letters as given or folded to ASCII lower case: negative, zero or positive.
// Names that differ only in leading zeros (or case, when ignored) compare equal.
[[nodiscard]] inline int CompareNaturally(std::string_view a, std::string_view b,
                                          LetterCase letters) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const auto fold = [letters](char c) {
        return letters == LetterCase::Ignored && c >= 'A' && c <= 'Z'
                   ? static_cast<char>(c - 'A' + 'a')
                   : c;
    };
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            size_t endA = i;
            size_t endB = j;
            while (endA < a.size() && isDigit(a[endA])) {
                ++endA;
            }
            while (endB < b.size() && isDigit(b[endB])) {
                ++endB;
            }
            // Without its leading zeros, the longer run is the larger number.
            std::string_view runA = a.substr(i, endA - i);
            std::string_view runB = b.substr(j, endB - j);
            runA.remove_prefix(std::min(runA.find_first_not_of('0'), runA.size()));
            runB.remove_prefix(std::min(runB.find_first_not_of('0'), runB.size()));
            if (runA.size() != runB.size()) {
                return runA.size() < runB.size() ? -1 : 1;
            }
            if (const int order = runA.compare(runB); order != 0) {
                return order;
            }
            i = endA;
            j = endB;
            continue;
        }
        const auto x = static_cast<unsigned char>(fold(a[i]));
        const auto y = static_cast<unsigned char>(fold(b[j]));
        if (x != y) {
            return x < y ? -1 : 1;
        }
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) {
        return i < a.size() ? 1 : -1;
    }
    return 0;
}
