#pragma once

#include <cstdint>

// done * 100 / total, rounded down: 0 when total is 0, 100 once done reaches total. Exact for
// any 64-bit sizes without a compiler's 128-bit type (MSVC has none): the product is kept as
// two 64-bit halves and the percent, below 100, is found by bisection.

namespace progress_detail {

struct WideProduct {
    uint64_t high = 0;
    uint64_t low = 0;
};

constexpr WideProduct Multiply(uint64_t a, uint64_t b) {
    constexpr uint64_t kHalf = 0xFFFFFFFFu;
    const uint64_t lowLow = (a & kHalf) * (b & kHalf);
    const uint64_t highLow = (a >> 32) * (b & kHalf);
    const uint64_t lowHigh = (a & kHalf) * (b >> 32);
    const uint64_t highHigh = (a >> 32) * (b >> 32);
    const uint64_t middle = (lowLow >> 32) + (highLow & kHalf) + (lowHigh & kHalf);
    return {highHigh + (highLow >> 32) + (lowHigh >> 32) + (middle >> 32),
            (middle << 32) | (lowLow & kHalf)};
}

constexpr bool NotAbove(WideProduct a, WideProduct b) {
    return a.high < b.high || (a.high == b.high && a.low <= b.low);
}

}  // namespace progress_detail

[[nodiscard]] constexpr int ProgressPercent(uint64_t total, uint64_t done) {
    if (total == 0) {
        return 0;
    }
    if (done >= total) {
        return 100;
    }
    const progress_detail::WideProduct target = progress_detail::Multiply(done, 100);
    int low = 0;
    int high = 99;
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (progress_detail::NotAbove(
                progress_detail::Multiply(static_cast<uint64_t>(middle), total), target)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}
