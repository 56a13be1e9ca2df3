#pragma once

#include <cstdint>
#include <string>

// A partition of a physical disk that carries a mounted file system.
struct LogicalDriveRecord {
    // Device path of the partition ("/dev/sda1"): what a scan of this drive opens.
    std::string name;
    // Where the file system is mounted ("/home"), so that the user recognises the drive.
    std::string mountPoint;
    // Bytes of the partition.
    int64_t size = 0;
};
