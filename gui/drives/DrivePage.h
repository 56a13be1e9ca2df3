#pragma once

#include <QIcon>
#include <QList>
#include <QWidget>

#include <deque>

#include "engine/drives/DriveListEntry.h"
#include "engine/platform/CollectDrives.h"
#include "gui/drives/ChosenDrive.h"

class AppShell;
class GradientButton;
class CTxStaticWnd;
class QGroupBox;
class QTreeWidget;
class QTreeWidgetItem;

// The drive page: the machine's drives in a tree with columns ("Physical Drives" with a
// "Drive #n" row per disk, "Logical Drives" with a row per mounted partition). Choosing a drive
// row tells it (driveChosen) and enables Next, which leads to the found-files page; group rows
// keep Next disabled. Back returns to the welcome page; "Refresh drives" runs
// the inventory again.
//
// Use: construct, Start (set-up; the inventory dialog then runs once control is back
// in the event loop, over the page already on show). The page owns the entries behind its rows.
class DrivePage : public QWidget {
    Q_OBJECT

public:
    // inventory: where the inventory reads the machine's disks from.
    DrivePage(AppShell& shell, QWidget* parent, DriveInventorySource inventory = {});
    ~DrivePage() override;

    void Start();
    // Runs the inventory dialog modally: the tree is cleared and refilled.
    void RunInventory();
    [[nodiscard]] int InventoryRuns() const { return m_inventoryRuns; }

    [[nodiscard]] QTreeWidget* Tree() const { return m_tree; }
    [[nodiscard]] std::deque<DriveListEntry>& Entries() { return m_entries; }
    [[nodiscard]] const QList<QIcon>& Images() const { return m_images; }

    [[nodiscard]] static QString NoticeText();

signals:
    // The user selected a drive row.
    void driveChosen(const ChosenDrive& drive);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnSelectionChanged(QTreeWidgetItem* current);
    void EnableNext(bool enable);
    AppShell& m_shell;
    const DriveInventorySource m_inventory;
    bool m_initialised = false;
    int m_inventoryRuns = 0;
    QTreeWidget* m_tree = nullptr;
    GradientButton* m_next = nullptr;
    GradientButton* m_back = nullptr;
    GradientButton* m_refresh = nullptr;
    CTxStaticWnd* m_notice = nullptr;
    QGroupBox* m_frame = nullptr;
    QGroupBox* m_buttonFrame = nullptr;
    // The tree's image list: the drive pictures 130 and 131; every row shows the first.
    QList<QIcon> m_images;
    std::deque<DriveListEntry> m_entries;
};
