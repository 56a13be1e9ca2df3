#include "gui/shell/PageHost.h"

#include <utility>

#include "gui/shell/WelcomePage.h"

PageHost::PageHost(AppShell& shell, PageFactories factories, QWidget* parent)
    : QWidget(parent), m_shell(shell), m_factories(std::move(factories)) {
    setObjectName("pageHost");
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
}

PageHost::~PageHost() {
    delete m_page.data();
    delete m_kept.data();
    for (const QPointer<QWidget>& page : m_retired) {
        delete page.data();
    }
}

void PageHost::ShowPage(PageId id) {
    const PageId leaving = m_current;
    m_current = PageId::None;
    if (leaving == m_keptId && leaving != PageId::None && !m_page.isNull()) {
        m_kept = m_page;
        m_page.clear();
        m_kept->hide();
    }
    DestroyPages();
    QWidget* page = nullptr;
    if (id == m_keptId && !m_kept.isNull()) {
        page = m_kept.data();
        m_kept.clear();
        page->setGeometry(rect());
        page->show();
    } else if (id == PageId::Welcome) {
        auto* welcome = new WelcomePage(m_shell, this);
        welcome->setGeometry(rect());
        welcome->show();
        welcome->SetUp();
        page = welcome;
    } else {
        auto found = m_factories.find(id);
        if (found != m_factories.end() && found->second) {
            page = found->second(this, m_shell);
        }
        if (page != nullptr) {
            page->setParent(this);
            page->setGeometry(rect());
            page->show();
        }
    }
    m_page = page;
    m_current = id;
    FocusFirstControl(page);
}

void PageHost::FocusFirstControl(QWidget* page) {
    // The control that had the keyboard (Next) is gone or hidden with the page it was on; the
    // keyboard goes to the new page's first control rather than wherever the chain falls (a
    // banner button). A page that chose its own control keeps it.
    if (page == nullptr) {
        return;
    }
    QWidget* focused = window()->focusWidget();
    if (focused != nullptr && page->isAncestorOf(focused) && focused->isVisible()) {
        return;
    }
    for (QWidget* next = page->nextInFocusChain(); next != nullptr && next != page;
         next = next->nextInFocusChain()) {
        if (page->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) != 0 &&
            next->isVisible() && next->isEnabled()) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void PageHost::DiscardKeptPages() {
    QWidget* kept = m_kept.data();
    m_kept.clear();
    if (kept != nullptr) {
        kept->close();
        kept->setParent(nullptr);
        kept->deleteLater();
        m_retired.emplace_back(kept);
    }
}

void PageHost::DestroyPages() {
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

WelcomePage* PageHost::Welcome() const {
    return qobject_cast<WelcomePage*>(m_page.data());
}

void PageHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_page) {
        m_page->setGeometry(rect());
    }
}
