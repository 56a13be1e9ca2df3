#pragma once

#include <QWidget>

#include "gui/shell/PageHost.h"

class AppShell;
class BannerView;

// The main view: the banner over (0, 0)-(1000, 100) and the page host filling the rest.
class MainView : public QWidget {
    Q_OBJECT

public:
    // shell and the page factories are handed to the page host, and by it to every page.
    MainView(AppShell& shell, PageHost::PageFactories pages, QWidget* parent);
    ~MainView() override;

    // Shows the welcome page; runs once the frame is built.
    void ShowFirstPage();

    [[nodiscard]] BannerView* Banner() const { return m_bannerView; }
    [[nodiscard]] PageHost* Host() const { return m_pageHost; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_width = 1000;
    int m_height = 700;
    BannerView* m_bannerView = nullptr;
    PageHost* m_pageHost = nullptr;
};
