#include "gui/drives/DriveRoad.h"

#include "gui/drives/DrivePage.h"
#include "gui/drives/FoundFilesPage.h"
#include "gui/shell/AppShell.h"

DriveRoad::DriveRoad(DriveRoadSources sources) : m_sources(std::move(sources)) {}

QWidget* DriveRoad::MakeDrivePage(QWidget* parent, AppShell& shell) {
    auto* page = new DrivePage(shell, parent, m_sources.inventory);
    QObject::connect(page, &DrivePage::driveChosen, page,
                     [this](const ChosenDrive& drive) { Choose(drive); });
    page->setGeometry(parent->rect());
    page->Start();
    return page;
}

QWidget* DriveRoad::MakeFoundFilesPage(QWidget* parent, AppShell& shell) {
    auto* page = new FoundFilesPage(shell, parent, m_chosen, m_sources.scan);
    m_foundPage = page;
    page->setGeometry(parent->rect());
    page->Start();
    return page;
}

FoundFilesSelection DriveRoad::TickedFoundFiles(const AppShell& shell) const {
    if (shell.CurrentPage() != PageId::FoundFiles || m_foundPage.isNull() ||
        m_foundPage->IsBusy()) {
        return {};
    }
    return {m_foundPage->Drive().scan.driveName, m_foundPage->TickedFiles()};
}
