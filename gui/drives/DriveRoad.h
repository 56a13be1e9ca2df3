#pragma once

#include <QPointer>

#include "engine/platform/CollectDrives.h"
#include "gui/drives/ChosenDrive.h"
#include "gui/drives/FoundFilesSave.h"
#include "gui/drives/ScanJob.h"

class AppShell;
class FoundFilesPage;
class QWidget;

// Where the drive road reads the machine from: the drive inventory's source and the scan. The
// program uses the machine's own; tests hand in stand-ins.
struct DriveRoadSources {
    DriveInventorySource inventory;
    ScanJob::Runner scan = ScanJob::EngineRunner();
};

// The drive road between its pages: builds the drive page and the found-files page for the page
// host, carries the drive chosen on the first to the second, and answers the Save command with
// the hits ticked on the found-files page on show.
//
// Owned by the program's page factories (shared by the two), GUI thread only; it outlives the
// pages it builds or lets go of them safely (it holds the found-files page weakly).
class DriveRoad {
public:
    explicit DriveRoad(DriveRoadSources sources = {});

    // Page factories: each builds the page as a child of parent, sets it up and starts it.
    [[nodiscard]] QWidget* MakeDrivePage(QWidget* parent, AppShell& shell);
    [[nodiscard]] QWidget* MakeFoundFilesPage(QWidget* parent, AppShell& shell);

    // The ticked hits of the found-files page while it is on show with its scan ended; an
    // empty selection otherwise (Save then means the ticked mailboxes).
    [[nodiscard]] FoundFilesSelection TickedFoundFiles(const AppShell& shell) const;

    // The drive the next found-files page scans; the drive page sets it when a drive row is
    // selected.
    void Choose(ChosenDrive drive) { m_chosen = std::move(drive); }
    [[nodiscard]] const ChosenDrive& Chosen() const { return m_chosen; }

private:
    DriveRoadSources m_sources;
    ChosenDrive m_chosen;
    QPointer<FoundFilesPage> m_foundPage;
};
