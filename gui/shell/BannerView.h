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

private:
    CTxHeaderCtrl* m_banner = nullptr;
};
