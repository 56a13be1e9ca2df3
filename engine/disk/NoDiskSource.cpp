// Builds without The Sleuth Kit read no disks; they say so instead of failing later.

#include "engine/disk/DiskSource.h"

std::unique_ptr<DiskSource> OpenDiskSource(const std::string& /*name*/, std::string& error) {
    error = "reading disks and disk images is not available in this build";
    return nullptr;
}

bool DiskSupportAvailable() {
    return false;
}
