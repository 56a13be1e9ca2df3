#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

#include "gui/shell/AppShell.h"

class WelcomePage;

// The page host below the banner. It shows one page at a time; ShowPage destroys the page on
// show and creates the page of the given id, filling the host.
//
// How pages plug in: the welcome page is built in. Every other page comes from a factory the
// host is built with (the program's are made in RegisterPages.cpp), for example
//     factories[PageId::Recovery] = [](PageHost* host, AppShell& shell) { ... };
// The factory builds the page as a child of host, hands it the shell and what else the page
// needs, and sets it up (the page may set the shell's Back / Next / Save flags); the host then
// sizes and shows it. An id without a factory leaves the host empty. DestroyPages closes the page
// at once (its closeEvent is the place for clean-up that must run before the next page exists, e.g.
// stopping a worker), detaches it and deletes it when control returns to the event loop, because
// the switch is usually asked for from inside one of the page's own buttons. Reach the page on show
// with PageAs<RecoveryPage>().
class PageHost : public QWidget {
    Q_OBJECT

public:
    using PageFactory = std::function<QWidget*(PageHost* host, AppShell& shell)>;
    using PageFactories = std::map<PageId, PageFactory>;

    // shell is handed to every page; it outlives the host.
    PageHost(AppShell& shell, PageFactories factories, QWidget* parent);
    ~PageHost() override;

    // CurrentPage is PageId::None from the start of the switch until the new page exists.
    void ShowPage(PageId page);
    void DestroyPages();
    [[nodiscard]] PageId CurrentPage() const { return m_current; }

    // A page of this id is hidden, not destroyed, when another page is shown, and the same
    // page object is shown again the next time its id is asked for (the user's choices on it
    // survive Back and Next). The page sees only hide and show events.
    void KeepPageWhenLeft(PageId page) { m_keptId = page; }
    // Destroys a kept page: the next show of its id builds a new one.
    void DiscardKeptPages();
    [[nodiscard]] QWidget* KeptPage() const { return m_kept.data(); }

    [[nodiscard]] QWidget* Page() const { return m_page.data(); }
    template <typename Page>
    [[nodiscard]] Page* PageAs() const {
        return qobject_cast<Page*>(m_page.data());
    }
    [[nodiscard]] WelcomePage* Welcome() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void FocusFirstControl(QWidget* page);

    AppShell& m_shell;
    const PageFactories m_factories;
    PageId m_current = PageId::None;
    QPointer<QWidget> m_page;
    PageId m_keptId = PageId::None;
    QPointer<QWidget> m_kept;
    // Pages taken out of the host and not yet deleted; the host deletes them when it goes.
    std::vector<QPointer<QWidget>> m_retired;
};
