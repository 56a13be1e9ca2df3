#include "engine/drives/DriveTreeRows.h"

#include "engine/drives/FormatDriveSize.h"

namespace {

uint64_t Unsigned(int64_t size) {
    return size > 0 ? static_cast<uint64_t>(size) : 0;
}

std::string LogicalLabel(const LogicalDriveRecord& logical) {
    return logical.mountPoint.empty() ? logical.name
                                      : logical.name + " (" + logical.mountPoint + ")";
}

}  // namespace

std::vector<DriveTreeRow> BuildDriveTreeRows(const std::vector<PhysicalDriveRecord>& disks) {
    std::vector<DriveTreeRow> rows;
    rows.push_back({0, "Physical Drives", {}, {}, true, !disks.empty(), 0, std::nullopt});
    int n = 1;
    for (const PhysicalDriveRecord& disk : disks) {
        DriveListEntry entry{Unsigned(disk.size), disk.name};
        uint64_t sum = 0;
        for (const LogicalDriveRecord& logical : disk.logical) {
            sum += Unsigned(logical.size);
        }
        // Logical drives that add up to more than the disk reports win: the scan then reads
        // them all.
        if (sum > entry.size) {
            entry.size = sum;
        }
        rows.push_back({1, "Drive #" + std::to_string(n++), FormatDriveSize(entry.size), disk.model,
                        false, false, 0, std::move(entry)});
    }
    rows.push_back({0, "Logical Drives", {}, {}, false, !disks.empty(), 0, std::nullopt});
    for (const PhysicalDriveRecord& disk : disks) {
        for (const LogicalDriveRecord& logical : disk.logical) {
            rows.push_back({1,
                            LogicalLabel(logical),
                            FormatDriveSize(Unsigned(logical.size)),
                            {},
                            false,
                            false,
                            0,
                            DriveListEntry{Unsigned(logical.size), logical.name}});
        }
    }
    return rows;
}
