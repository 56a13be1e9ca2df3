#pragma once

#include <QWidget>

class CTxHeaderCtrl;

// The banner view across the top of the main view; it only carries the banner control.
// The main window reaches the control through Banner().
class BannerView : public QWidget {
    Q_OBJECT

public:
    explicit BannerView(QWidget* parent);

    [[nodiscard]] CTxHeaderCtrl* Banner() const { return m_banner; }

protected:
    // The banner control spans the view, however wide the window is.
    void resizeEvent(QResizeEvent* event) override;

private:
    CTxHeaderCtrl* m_banner = nullptr;
};
