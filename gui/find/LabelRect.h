#pragma once

#include <QFont>
#include <QRect>

#include <initializer_list>

class CTxStaticWnd;
class QString;
class QWidget;

// The label layout shared by the two source tabs: a title across the page and two row labels
// under it, each row label 50 x 15 with its control to its right from x 60 to 185.
enum class LabelRow : int { Title, First, Second };

// Where the label of row sits in a page whose client area is clientWidth pixels wide: the title
// is (10, 10)-(10 + clientWidth, 30), the first row label starts 10 pixels below the title and
// the second 17 pixels below the first; both keep the title's left edge.
[[nodiscard]] QRect LabelRect(LabelRow row, int clientWidth);

// A rectangle given by its edges (right and bottom exclusive), as the page tables list them.
[[nodiscard]] constexpr QRect EdgeRect(int left, int top, int right, int bottom) {
    return {left, top, right - left, bottom - top};
}

// The left and right edges of the control beside each row label.
inline constexpr int kRowControlLeft = 60;
inline constexpr int kRowControlRight = 185;

// The rectangle a label widget takes for a LabelRect: the same place and width, made as tall as
// one line of its font so that the substitute face's descenders are not cut off.
[[nodiscard]] QRect LabelWidgetRect(const QRect& labelRect, const QFont& font);

// The row labels keep their 50 pixels where their face fits the captions in them; a wider face
// (a substitute for Segoe UI) widens them to their captions. Returns where the row controls then
// start: kRowControlLeft, or further right when a caption would run under its control.
int FitRowLabels(std::initializer_list<CTxStaticWnd*> labels);

// A row or title label of a source tab: Segoe UI 16 in black at its LabelRect.
CTxStaticWnd* MakeTabLabel(QWidget* parent, const char* name, const QString& text,
                           const QRect& rect);
