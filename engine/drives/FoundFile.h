#pragma once

#include <cstdint>

// One hit of a drive scan: where a recognised file begins on the scanned device and how long
// it says it is. Records live in the found-file list the scan was given.
struct FoundFile {
    // Byte offset of the file's first sector from the start of the scanned device.
    uint64_t offset = 0;
    // Length in bytes as the file's header gives it; 64-bit so that no length is cut short.
    uint64_t length = 0;
    // 1 while the user has the file ticked on the found-files page; changed only by the GUI
    // thread, and only while no scan runs.
    uint8_t selected = 0;
};
