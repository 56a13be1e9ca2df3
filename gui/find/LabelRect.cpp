#include "gui/find/LabelRect.h"

#include <QFontMetrics>

#include <algorithm>

#include "gui/controls/CTxStaticWnd.h"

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

CTxStaticWnd* MakeTabLabel(QWidget* parent, const char* name, const QString& text,
                           const QRect& rect) {
    auto* label = new CTxStaticWnd(parent);
    label->setObjectName(name);
    label->SetText(text);
    label->SetTextFont(16, "Segoe UI", 400, Qt::black);
    label->setGeometry(LabelWidgetRect(rect, label->TextFont()));
    return label;
}

int FitRowLabels(std::initializer_list<CTxStaticWnd*> labels) {
    constexpr int kGap = 3;
    int controlLeft = kRowControlLeft;
    for (CTxStaticWnd* label : labels) {
        const int textWidth = QFontMetrics(label->TextFont()).horizontalAdvance(label->Text());
        if (textWidth > label->width()) {
            label->resize(textWidth, label->height());
        }
        if (textWidth > kRowWidth) {
            controlLeft = std::max(controlLeft, label->x() + textWidth + kGap);
        }
    }
    return controlLeft;
}
