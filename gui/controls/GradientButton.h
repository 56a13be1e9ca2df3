#pragma once

#include <QFont>
#include <QRect>
#include <QString>

#include "gui/controls/CTxHoverButton.h"

// The text button of every page and dialog: a vertical blue gradient inside light and dark
// rings, the caption in white. A click emits clicked.
//
// Pages lay buttons out in code: either construct with a parent and then place it, give
// SetText and SetFont (as a dialog template would), or use Create, which also widens the button
// to fit its caption and gives it the 15-pixel bold face.
class GradientButton : public CTxHoverButton {
    Q_OBJECT

public:
    explicit GradientButton(QWidget* parent = nullptr);

    // Makes the button a visible child of parent at rect; when rect is narrower than the
    // caption + 20 pixels it grows to max(80, caption + 20), leftwards when alignRight.
    void Create(const QString& caption, const QRect& rect, QWidget* parent,
                bool alignRight = false);
    [[nodiscard]] static QRect WidenedRect(const QRect& rect, int textWidth, bool alignRight);

    void SetText(const QString& text);
    void SetFont(int pixelHeight, const QString& face, int weight);

    [[nodiscard]] QString Text() const { return m_text; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QFont m_font;
};
