#pragma once

#include <QRect>

// Dialogs laid out in dialog units of their 8-point dialog font, as their templates give them:
// a character cell of 6 x 13 pixels is 4 x 8 units. Edges are rounded to the nearest pixel.
[[nodiscard]] constexpr int DialogUnitsToPixels(int units, int base, int divisor) {
    return (units * base + divisor / 2) / divisor;
}

[[nodiscard]] constexpr QRect DialogRect(int left, int top, int width, int height) {
    const int x = DialogUnitsToPixels(left, 6, 4);
    const int y = DialogUnitsToPixels(top, 13, 8);
    return {x, y, DialogUnitsToPixels(left + width, 6, 4) - x,
            DialogUnitsToPixels(top + height, 13, 8) - y};
}
