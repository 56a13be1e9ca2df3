#include "gui/app/MainView.h"

#include "gui/shell/BannerView.h"

MainView::MainView(AppShell& shell, PageHost::PageFactories pages, QWidget* parent)
    : QWidget(parent) {
    setObjectName("mainView");
    resize(m_width, m_height);
    m_bannerView = new BannerView(this);
    m_bannerView->setGeometry(0, 0, m_width, 100);
    m_bannerView->show();
    m_pageHost = new PageHost(shell, std::move(pages), this);
    m_pageHost->setGeometry(0, 100, m_width, m_height - 100);
    m_pageHost->show();
}

MainView::~MainView() {
    // Closing the pages stops a running scan before the rest of the window goes.
    m_pageHost->DestroyPages();
}

void MainView::ShowFirstPage() {
    m_pageHost->ShowPage(PageId::Welcome);
}

void MainView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The menu bar takes its height from the 700 pixels of the window: the page host gets
    // what is left below the banner, so no page is cut off at the bottom.
    m_bannerView->setGeometry(0, 0, width(), 100);
    m_pageHost->setGeometry(0, 100, width(), std::max(0, height() - 100));
}
