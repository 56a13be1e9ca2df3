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
    constexpr uint64_t kGiB = 1ULL << 30;
    constexpr uint64_t kMiB = 1ULL << 20;
    // GB and MB show the whole quotient; the bounds are strict (2^30 bytes is "1024.00 MB").
    if (bytes > kGiB) {
        return FixedTwoDecimals(static_cast<double>(bytes / kGiB)) + " GB";
    }
    if (bytes > kMiB) {
        return FixedTwoDecimals(static_cast<double>(bytes / kMiB)) + " MB";
    }
    if (bytes > 1024) {
        return FixedTwoDecimals(static_cast<double>(bytes) / 1024.0) + " KB";
    }
    return std::to_string(bytes) + " Bytes";
}
