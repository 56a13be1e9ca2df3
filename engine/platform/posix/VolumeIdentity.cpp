#include "engine/platform/VolumeIdentity.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

std::string SysBlock(dev_t device) {
    return "/sys/dev/block/" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
}

bool ReadLine(const std::string& path, std::string& line) {
    std::ifstream in(path);
    return static_cast<bool>(std::getline(in, line));
}

// The device number of the whole disk a partition belongs to (the device itself otherwise).
dev_t WholeDisk(dev_t device) {
    std::string line;
    if (!ReadLine(SysBlock(device) + "/partition", line)) {
        return device;
    }
    unsigned maj = 0;
    unsigned min = 0;
    if (ReadLine(SysBlock(device) + "/../dev", line) &&
        std::sscanf(line.c_str(), "%u:%u", &maj, &min) == 2) {
        return makedev(maj, min);
    }
    return device;
}

}  // namespace

SameFile FolderIsOnSource(const FileHandle& source, const std::string& folder) {
    struct stat open {};
    struct stat target {};
    if (!source.IsOpen() || ::fstat(static_cast<int>(source.NativeHandle()), &open) != 0 ||
        ::stat(folder.c_str(), &target) != 0) {
        return SameFile::Unknown;
    }
    const dev_t onDevice = target.st_dev;
    if (S_ISBLK(open.st_mode)) {
        // The scanned device itself, or (a whole disk scanned) one of its partitions.
        if (onDevice == open.st_rdev || WholeDisk(onDevice) == open.st_rdev) {
            return SameFile::Yes;
        }
        return SameFile::No;
    }
    if (S_ISREG(open.st_mode)) {
        // A file system mounted from the image through a loop device (or a partition of one).
        std::string backing;
        if (!ReadLine(SysBlock(WholeDisk(onDevice)) + "/loop/backing_file", backing)) {
            return SameFile::No;
        }
        struct stat image {};
        if (::stat(backing.c_str(), &image) != 0) {
            return SameFile::Unknown;  // a backing file that moved: its identity is unknown
        }
        return image.st_dev == open.st_dev && image.st_ino == open.st_ino ? SameFile::Yes
                                                                          : SameFile::No;
    }
    return SameFile::No;
}
