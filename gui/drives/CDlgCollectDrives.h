#pragma once

#include <QDialog>

#include <memory>
#include <vector>

#include "engine/drives/DriveTreeRows.h"
#include "engine/platform/CollectDrives.h"

class InventoryJob;
class QProgressBar;

// "Wait...Analysing drives": the small modal dialog shown while the machine's drives are
// listed. Its InventoryJob starts when the dialog is first shown; the dialog closes itself on
// the job's finished signal and then hands out the drive tree's rows. While the job runs, the
// dialog cannot be closed (Escape and the close box do nothing).
//
// Use: construct on the stack over the drive page, exec(), take Rows(), let it go.
class CDlgCollectDrives : public QDialog {
    Q_OBJECT

public:
    // source: where the inventory reads the machine's disks from (the real /sys and mountinfo
    // by default).
    explicit CDlgCollectDrives(QWidget* parent, DriveInventorySource source = {});
    ~CDlgCollectDrives() override;

    // From the start of the inventory until its end.
    [[nodiscard]] bool IsBusy() const { return m_busy; }
    // The drive tree's rows, once the inventory has ended.
    [[nodiscard]] const std::vector<DriveTreeRow>& Rows() const { return m_rows; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnInventoryDone();

    const DriveInventorySource m_source;
    QProgressBar* m_progress = nullptr;
    bool m_busy = false;
    std::vector<DriveTreeRow> m_rows;
    std::unique_ptr<InventoryJob> m_job;
};
