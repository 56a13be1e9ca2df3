#pragma once

#include <cstdint>
#include <string>

// What a drive row of the drive tree stands for: the device a scan opens and how many bytes it
// reads. The drive page keeps one per drive row as the row's item data; group rows have none.
struct DriveListEntry {
    // Bytes to scan when this row is chosen (the scan request's size).
    uint64_t size = 0;
    // Device path passed to the scan (the scan request's drive name).
    std::string name;
    friend bool operator==(const DriveListEntry&, const DriveListEntry&) = default;
};
