// The parts of the file interface that need no operating system.

#include "engine/platform/FileIo.h"

#include <cerrno>
#include <cstring>

#include "engine/base/NumberText.h"

std::string OpenFailureText(const std::string& path, int error) {
    const char* reason = error == EBUSY                  ? "the file is in use by another process"
                         : error == kNotRegularFileError ? "not a regular file"
                                                         : std::strerror(error);
    return "cannot open " + path + ": " + reason;
}

std::string FormatFileSize(uint64_t bytes) {
    return ByteSizeText(bytes);
}
