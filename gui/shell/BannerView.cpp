#include "gui/shell/BannerView.h"

#include "gui/controls/CTxHeaderCtrl.h"

BannerView::BannerView(QWidget* parent) : QWidget(parent) {
    setObjectName("bannerView");
    resize(parent != nullptr ? parent->width() : 1000, 100);
    m_banner = new CTxHeaderCtrl(this);
    m_banner->show();
}

void BannerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_banner->resize(width(), m_banner->height());
}
