#include "app/CHeaderView.h"

#include "controls/CTxHeaderCtrl.h"

CHeaderView::CHeaderView(QWidget* parent) : QWidget(parent) {
    setObjectName("bannerView");
    resize(parent != nullptr ? parent->width() : 1000, 100);
    m_banner = new CTxHeaderCtrl(this);
    m_banner->show();
}
