#pragma once

#include <QImage>

#include "gui/controls/CTxHoverButton.h"

// The 72 x 75 picture button of the banner. Framed while the mouse is over it and while it is
// pressed; disabled, its picture turns grey except the pixels that share the top-left pixel's
// colour (the picture's background). A click emits clicked.
class CTxButton : public CTxHoverButton {
    Q_OBJECT

public:
    explicit CTxButton(QWidget* parent = nullptr);

    // Loads picture bitmapId and makes the button a visible 72 x 75 child of parent at (x, y).
    void CreateImage(int x, int y, QWidget* parent, int bitmapId);

    // Every pixel that differs from the one at (0, 0) becomes grey
    // (0.3 R + 0.59 G + 0.11 B, rounded), keeping its alpha.
    [[nodiscard]] static QImage GreyDisabledPicture(const QImage& picture);

    [[nodiscard]] int BitmapId() const { return m_bitmapId; }
    [[nodiscard]] QSize sizeHint() const override { return {72, 75}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_bitmapId = 0;
    QImage m_picture;
    QImage m_greyPicture;
};
