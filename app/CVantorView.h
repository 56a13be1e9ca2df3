#pragma once

#include <QWidget>

class CHeaderView;
class CUIRenderer;

// The main view: the banner over (0, 0)-(1000, 100) and the page host filling the rest. It
// publishes both through SharedSettings for the life of the window.
class CVantorView : public QWidget {
    Q_OBJECT

public:
    explicit CVantorView(QWidget* parent);
    ~CVantorView() override;

    // Shows the welcome page; runs once the frame is built.
    void OnInitialUpdate();

    [[nodiscard]] CHeaderView* BannerView() const { return m_bannerView; }
    [[nodiscard]] CUIRenderer* PageHost() const { return m_pageHost; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_width = 1000;
    int m_height = 700;
    CHeaderView* m_bannerView = nullptr;
    CUIRenderer* m_pageHost = nullptr;
};
