#include "gui/drives/InventoryJob.h"

#include <utility>

InventoryJob::InventoryJob(DriveInventorySource source) : m_source(std::move(source)) {}

InventoryJob::~InventoryJob() {
    StopAndJoin();
}

void InventoryJob::Run() {
    m_rows = BuildDriveTreeRows(CollectDrives(m_source));
}
