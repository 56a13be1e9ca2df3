#pragma once

#include <filesystem>
#include <vector>

#include "engine/platform/PhysicalDriveRecord.h"

// The machine's disks as the operating system reports them; the reader is part of the platform
// layer (engine/platform/posix/DriveInventory.cpp reads /sys and the mount table).

// Where the drive inventory reads the machine's disks from. Tests point both at fixtures.
struct DriveInventorySource {
    // A folder laid out as /sys: block/<disk>/{size, device/model, <partition>/{partition,
    // size, dev}, ...}.
    std::filesystem::path sysRoot = "/sys";
    // A file laid out as /proc/self/mountinfo.
    std::filesystem::path mountInfo = "/proc/self/mountinfo";
};

// Lists the physical disks (block devices backed by hardware, and loop devices with a backing
// file; neither hidden nor optical), sorted by kernel name with numbers in numeric order. Each
// disk with media lists, in partition order, the partitions that carry a mounted file system
// as its logical drives; a disk without a partition table whose whole device is mounted counts
// as its own single partition. Devices are named "/dev/<kernel name>". Unreadable entries give
// empty texts and sizes of 0; nothing throws.
[[nodiscard]] std::vector<PhysicalDriveRecord> CollectDrives(
    const DriveInventorySource& source = {});
