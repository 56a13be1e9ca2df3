#include "gui/controls/CTxHeaderCtrl.h"

#include <QPainter>

#include "gui/controls/Pictures.h"

namespace {

struct BannerButton {
    int bitmapId;
    void (CTxHeaderCtrl::*clicked)();
    const char* objectName;
    const char* toolTip;
};

// In Command order.
const std::array<BannerButton, 4> kBannerButtons{{
    {173, &CTxHeaderCtrl::backClicked, "bannerBack", "Back"},
    {174, &CTxHeaderCtrl::nextClicked, "bannerNext", "Next"},
    {180, &CTxHeaderCtrl::saveClicked, "bannerSave", "Save"},
    {141, &CTxHeaderCtrl::helpClicked, "bannerHelp", "Help Manual"},
}};

}  // namespace

CTxHeaderCtrl::CTxHeaderCtrl(QWidget* parent) : QWidget(parent) {
    setObjectName("bannerControl");
    const int width = parent != nullptr ? parent->width() : 1000;
    setGeometry(0, 0, width, m_height);
    const int x = rect().left() + 10;
    const int y = m_height / 2 - 35;
    for (size_t i = 0; i < kBannerButtons.size(); ++i) {
        const BannerButton& entry = kBannerButtons[i];
        auto* button = new CTxButton(this);
        button->setObjectName(entry.objectName);
        button->setToolTip(entry.toolTip);
        button->setAccessibleName(entry.toolTip);
        button->CreateImage(x + 75 * static_cast<int>(i), y, this, entry.bitmapId);
        m_buttons[i] = button;
        connect(button, &CTxButton::clicked, this, entry.clicked);
    }
}

void CTxHeaderCtrl::paintEvent(QPaintEvent*) {
    const QImage banner = LoadPicture(150);
    if (banner.isNull()) {
        return;
    }
    QPainter painter(this);
    const int extra = width() - banner.width();
    if (extra <= 0) {
        painter.drawImage(0, 0, banner);
        return;
    }
    // A wider window: the buttons' part stays left, the name stays right, and a slice of the
    // plain gradient between them is stretched over the gap.
    const int split = banner.width() * 3 / 5;
    constexpr int kSlice = 8;
    painter.drawImage(QPoint(0, 0), banner, QRect(0, 0, split, banner.height()));
    painter.drawImage(QRect(split, 0, extra, banner.height()), banner,
                      QRect(split - kSlice, 0, kSlice, banner.height()));
    painter.drawImage(QPoint(split + extra, 0), banner,
                      QRect(split, 0, banner.width() - split, banner.height()));
}
