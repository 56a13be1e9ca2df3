#pragma once

#include <string>
#include <vector>

// The drives a Windows user searches by letter: the roots of the fixed and removable drives
// ("C:/", "E:/"), in letter order. Empty on systems without drive letters, which list their
// mount points instead (ListDriveRoots).
[[nodiscard]] std::vector<std::string> DriveLetterRoots();
