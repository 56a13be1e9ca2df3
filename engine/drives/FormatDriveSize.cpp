#include "engine/drives/FormatDriveSize.h"

#include "engine/base/NumberText.h"

std::string FormatDriveSize(uint64_t bytes) {
    return ByteSizeText(bytes);
}
