#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

#include "engine/base/SharedSettings.h"

class WelcomePage;

// The page host below the banner. It shows one page at a time; ShowPage destroys the page on
// show and creates the page of the given pair, filling the host.
//
// How pages plug in: the welcome page (1, 1) is built in. Every other page registers a factory
// for its pair once at start-up (see RegisterPages.cpp), for example
//     PageHost::SetPageFactory({3, 5}, [](PageHost* host) { return new RecoveryPage(host); });
// The factory builds the page as a child of host and sets it up (it may call the main frame's
// SetBackEnabled / SetNextEnabled / SetSaveEnabled); the host then sizes and shows it. A pair
// without a factory leaves the host empty. DestroyPages closes the page at once (its closeEvent
// is the place for clean-up that must run before the next page exists, e.g. stopping a worker),
// detaches it and deletes it when control returns to the event loop, because the switch is
// usually asked for from inside one of the page's own buttons. Reach the page on show with
// PageAs<RecoveryPage>().
class PageHost : public QWidget {
    Q_OBJECT

public:
    using PagePair = SharedSettings::PagePair;
    using PageFactory = std::function<QWidget*(PageHost* host)>;

    explicit PageHost(QWidget* parent);
    ~PageHost() override;

    // Process-wide: a factory set here is used by every page host. An empty one removes it.
    static void SetPageFactory(PagePair pair, PageFactory factory);

    // CurrentPage is (0, 0) from the start of the switch until the new page exists.
    void ShowPage(int group, int number);
    void DestroyPages();

    [[nodiscard]] QWidget* Page() const { return m_page.data(); }
    template <typename Page>
    [[nodiscard]] Page* PageAs() const {
        return qobject_cast<Page*>(m_page.data());
    }
    [[nodiscard]] WelcomePage* Welcome() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> m_page;
    // Pages taken out of the host and not yet deleted; the host deletes them when it goes.
    std::vector<QPointer<QWidget>> m_retired;
};
