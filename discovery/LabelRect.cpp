#include "discovery/LabelRect.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

constexpr int kLeft = 10;
constexpr int kTitleTop = 10;
constexpr int kTitleBottom = 30;
constexpr int kRowWidth = 50;
constexpr int kRowHeight = 15;
constexpr int kFirstRowGap = 10;
constexpr int kSecondRowGap = 17;

}  // namespace

QRect LabelRect(LabelRow row, int clientWidth) {
    const QRect title = EdgeRect(kLeft, kTitleTop, kLeft + clientWidth, kTitleBottom);
    const QRect first(kLeft, title.bottom() + 1 + kFirstRowGap, kRowWidth, kRowHeight);
    switch (row) {
        case LabelRow::Title:
            return title;
        case LabelRow::First:
            return first;
        case LabelRow::Second:
            return {kLeft, first.bottom() + 1 + kSecondRowGap, kRowWidth, kRowHeight};
    }
    return {};
}

QRect LabelWidgetRect(const QRect& labelRect, const QFont& font) {
    QRect rect = labelRect;
    rect.setHeight(std::max(labelRect.height(), QFontMetrics(font).height()));
    return rect;
}
