#include "engine/platform/DriveLetters.h"

std::vector<std::string> DriveLetterRoots() {
    return {};
}
