#pragma once

#include <cstdint>
#include <string>

// "%.2f MB" below 1 GiB, else "%.2f GB": the size text of the drive tree and the found-files
// page (1073741823 bytes give "1024.00 MB", 1073741824 bytes "1.00 GB").
[[nodiscard]] std::string FormatDriveSize(uint64_t bytes);
