#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/drives/DriveListEntry.h"
#include "engine/platform/PhysicalDriveRecord.h"

// Text colour of the whole drive tree, set when "Physical Drives" is inserted.
struct DriveTreeColour {
    int red;
    int green;
    int blue;
};
inline constexpr DriveTreeColour kDriveTreeTextColour{3, 31, 105};

// One row of the drive tree, in insertion order. The GUI maps rows to items one for one: a row
// of level 0 goes to the root, a row of level 1 under the last level-0 row before it.
struct DriveTreeRow {
    int level = 0;
    // The columns "Drive Name", "Size" and "Model".
    std::string text;
    std::string size;
    std::string model;
    // "Physical Drives" is bold; every other row is plain.
    bool bold = false;
    // Whether a group row is expanded once the tree is filled (each group is expanded as soon
    // as one disk has been listed, whether or not it has children).
    bool expanded = false;
    // Index in the tree's image list; every row shows the first image.
    int image = 0;
    // The row's item data: what choosing it scans. None for the two group rows.
    std::optional<DriveListEntry> entry;
};

// The rows of the drive tree for an inventory: "Physical Drives" with a "Drive #n" row per
// disk (n counts every disk, also those without media; the size is the larger of the disk's
// size and the sum of its logical drives' sizes, and the entry scans that many bytes), then
// "Logical Drives" with a row per logical drive of every disk, in order, labelled with its
// device path and mount point ("/dev/sda1 (/home)"), its Model column empty.
[[nodiscard]] std::vector<DriveTreeRow> BuildDriveTreeRows(
    const std::vector<PhysicalDriveRecord>& disks);
