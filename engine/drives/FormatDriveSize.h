#pragma once

#include <cstdint>
#include <string>

// The size text of the drive tree and the found-files page: ByteSizeText, as for files
// ("476.94 GiB", "512.00 MiB").
[[nodiscard]] std::string FormatDriveSize(uint64_t bytes);
