#pragma once

#include <QDialog>

#include <atomic>
#include <thread>

#include "engine/drives/CollectDrives.h"
#include "gui/controls/CWindowMessageTarget.h"

class CRecoverDriveDlg;
class QProgressBar;

// "Wait...Analysing drives": the small modal dialog that lists the machine's drives into the
// drive page's tree. Its worker starts when the dialog is first shown, collects the inventory
// and fills the page's tree and entry list through synchronous sends, then closes the dialog
// with its last send. While the worker runs, the dialog cannot be closed (Escape and the close
// box do nothing).
//
// Use: construct on the stack with the drive page, exec(), let it go.
class CDlgCollectDrives : public QDialog, public CWindowMessageTarget {
    Q_OBJECT

public:
    explicit CDlgCollectDrives(CRecoverDriveDlg* page);
    ~CDlgCollectDrives() override;

    // Where every inventory reads the machine's disks from (test seam; the real /sys and
    // mountinfo by default).
    static void SetInventorySource(DriveInventorySource source);
    [[nodiscard]] static DriveInventorySource InventorySource();

    [[nodiscard]] bool IsBusy() const { return m_busy.load(std::memory_order_relaxed); }

    // Worker side: clears the tree, collects the drives and refills the tree and the page's
    // entry list.
    void FillDriveTree();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    intptr_t HandleMessage(int code, uintptr_t wParam, intptr_t lParam) override;

private:
    // The dialog's own messages from its worker.
    enum PrivateMessage : int {
        kClearTree = 0x7F00,
        kFillTree,
        kClose,
    };

    CRecoverDriveDlg* m_page;
    QProgressBar* m_progress = nullptr;
    std::atomic<bool> m_busy{false};
    bool m_started = false;
    std::jthread m_worker;
};
