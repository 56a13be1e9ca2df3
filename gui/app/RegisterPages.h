#pragma once

#include <memory>

#include "gui/app/CMainFrame.h"
#include "gui/drives/DriveRoad.h"

// The program's pages beyond the welcome page (the drive page, the found-files page, the
// recovery page) and its Save command, for the main window. road: the drive road the drive pages
// and Save share (one over the machine itself unless a test hands in its own).
[[nodiscard]] MainFrameParts ProgramParts(
    std::shared_ptr<DriveRoad> road = std::make_shared<DriveRoad>());
