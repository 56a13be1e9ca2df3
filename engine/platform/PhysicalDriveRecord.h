#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/LogicalDriveRecord.h"

// One physical disk of the machine, in the inventory's order.
struct PhysicalDriveRecord {
    // Device path of the disk ("/dev/sda"): what a scan of the whole disk opens.
    std::string name;
    // The maker's model text; empty when the device does not tell.
    std::string model;
    // Bytes of the disk; 0 for a drive without media.
    int64_t size = 0;
    // The disk's partitions that carry a mounted file system, in partition order; empty when
    // size is below 1.
    std::vector<LogicalDriveRecord> logical;
};
