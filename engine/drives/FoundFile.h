#pragma once

#include <cstdint>

// One hit of a drive scan: where a recognised file begins on the scanned device and how long
// it says it is. The scan fills the records of its found-file list; the found-files page keeps
// copies.
struct FoundFile {
    // Byte offset of the file's first sector from the start of the scanned device.
    uint64_t offset = 0;
    // Length in bytes as the file's header gives it; 64-bit so that no length is cut short.
    uint64_t length = 0;
    // 1 while the user has the file ticked on the found-files page (on the page's copy).
    uint8_t selected = 0;
};
