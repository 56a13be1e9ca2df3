#pragma once

#include <string>

#include "engine/drives/CDriveScanEngine.h"

// The drive the user picked on the drive page: what the scan reads (its device and size) and
// the row's text, which the found-files page shows. UTF-8.
struct ChosenDrive {
    ScanRequest scan;
    std::string label;
};
