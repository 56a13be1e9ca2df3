#pragma once

#include <QAbstractButton>
#include <QImage>

// The 72 x 75 picture button of the banner. Framed while the mouse is over it and while it is
// pressed; disabled, its picture turns grey except the pixels that share the top-left pixel's
// colour (the picture's background). A click is reported only as WM_APP_CONTROL_CLICK
// (wParam = id, lParam = 0) to the parent.
class CTxButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit CTxButton(QWidget* parent = nullptr, int id = 0);

    // Loads picture bitmapId and makes the button a visible 72 x 75 child of parent at (x, y).
    void CreateImage(int x, int y, QWidget* parent, int bitmapId, int id);
    void Enable(bool enable);

    // Every pixel that differs from the one at (0, 0) becomes grey
    // (0.3 R + 0.59 G + 0.11 B, rounded), keeping its alpha.
    [[nodiscard]] static QImage GreyDisabledPicture(const QImage& picture);

    [[nodiscard]] int ControlId() const { return m_id; }
    [[nodiscard]] int BitmapId() const { return m_bitmapId; }
    [[nodiscard]] bool IsHover() const { return m_hover; }
    [[nodiscard]] QSize sizeHint() const override { return {72, 75}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void StartHover();

    bool m_hover = false;
    bool m_tracking = false;
    bool m_enabled = true;
    int m_bitmapId = 0;
    int m_id = 0;
    QImage m_picture;
    QImage m_greyPicture;
};
