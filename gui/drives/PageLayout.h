#pragma once

#include <QRect>

// The drive pages and the inventory dialog are laid out in dialog units, as their forms give
// them; a form of 677 by 378 units fills the 1000 by 600 page host.
[[nodiscard]] inline QRect DialogUnits(const QRect& units) {
    constexpr double kX = 1000.0 / 677.0;
    constexpr double kY = 600.0 / 378.0;
    const auto x = [](int value) { return static_cast<int>(value * kX + 0.5); };
    const auto y = [](int value) { return static_cast<int>(value * kY + 0.5); };
    return {x(units.x()), y(units.y()), x(units.width()), y(units.height())};
}
