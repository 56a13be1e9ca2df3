// The parts of the file interface that need no operating system.

#include "engine/platform/FileIo.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

bool ReadSmallTextFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream whole;
    whole << in.rdbuf();
    text = whole.str();
    return true;
}

std::string OpenFailureText(const std::string& path, int error) {
    const char* reason = error == EBUSY                  ? "the file is in use by another process"
                         : error == kNotRegularFileError ? "not a regular file"
                                                         : std::strerror(error);
    return "cannot open " + path + ": " + reason;
}
