#pragma once

#include <vector>

#include "engine/drives/DriveTreeRows.h"
#include "engine/platform/CollectDrives.h"
#include "gui/jobs/WorkerJob.h"

// The drive inventory on a worker: lists the machine's disks from source and lays them out as
// the drive tree's rows, handed over with TakeRows once finished has arrived.
class InventoryJob final : public WorkerJob {
    Q_OBJECT

public:
    explicit InventoryJob(DriveInventorySource source);
    ~InventoryJob() override;

    // GUI thread, after finished.
    [[nodiscard]] std::vector<DriveTreeRow> TakeRows() { return std::move(m_rows); }

protected:
    void Run() override;

private:
    const DriveInventorySource m_source;
    // Written by Run only; read after finished, which Run's end happens before.
    std::vector<DriveTreeRow> m_rows;
};
