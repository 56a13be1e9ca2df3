#include "app/CUIRenderer.h"

#include <map>
#include <utility>

#include "app/CMainDlg.h"

namespace {

std::map<std::pair<int, int>, CUIRenderer::PageFactory>& Factories() {
    static std::map<std::pair<int, int>, CUIRenderer::PageFactory> factories;
    return factories;
}

}  // namespace

CUIRenderer::CUIRenderer(QWidget* parent) : QWidget(parent) {
    setObjectName("pageHost");
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
}

CUIRenderer::~CUIRenderer() {
    delete m_page.data();
    for (const QPointer<QWidget>& page : m_retired) {
        delete page.data();
    }
}

void CUIRenderer::SetPageFactory(PagePair pair, PageFactory factory) {
    if (factory) {
        Factories()[{pair.group, pair.number}] = std::move(factory);
    } else {
        Factories().erase({pair.group, pair.number});
    }
}

void CUIRenderer::ShowPage(int group, int number) {
    SharedSettings::SetCurrentPage({0, 0});
    DestroyPages();
    QWidget* page = nullptr;
    if (group == 1 && number == 1) {
        auto* welcome = new CMainDlg(this);
        welcome->setGeometry(rect());
        welcome->show();
        welcome->OnInitialUpdate();
        page = welcome;
    } else {
        auto found = Factories().find({group, number});
        if (found != Factories().end() && found->second) {
            page = found->second(this);
        }
        if (page != nullptr) {
            page->setParent(this);
            page->setGeometry(rect());
            page->show();
        }
    }
    m_page = page;
    SharedSettings::SetCurrentPage({group, number});
}

void CUIRenderer::DestroyPages() {
    QWidget* page = m_page.data();
    m_page.clear();
    if (page == nullptr) {
        return;
    }
    // The switch is often asked for by a button of the page itself, which is still inside its
    // click handling: the page is closed and taken out of the host now, and deleted once control
    // is back in the event loop.
    page->close();
    page->hide();
    page->setParent(nullptr);
    page->deleteLater();
    std::erase_if(m_retired, [](const QPointer<QWidget>& gone) { return gone.isNull(); });
    m_retired.emplace_back(page);
}

CMainDlg* CUIRenderer::WelcomePage() const {
    return qobject_cast<CMainDlg*>(m_page.data());
}

void CUIRenderer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_page) {
        m_page->setGeometry(rect());
    }
}
