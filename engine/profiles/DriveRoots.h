#pragma once

#include <string>
#include <string_view>
#include <vector>

// The drive list of the search dialog: the mount points of the local file systems, which stand
// in for drive roots such as C:\. "/" comes first, the others follow sorted by path, each once.
// A file system counts as local when its type is a disk file system (ext4, xfs, btrfs, vfat,
// ntfs, ...) or it is mounted from a block device under /dev; pseudo (proc, sysfs, tmpfs,
// cgroup, ...), network (nfs, cifs, sshfs) and snap package images (squashfs) are left out. "/"
// is listed whatever its type (in a container it is an overlay).

// The roots named by the text of a /proc/self/mountinfo file (mount points with their \040-style
// escapes decoded). Empty when the text names no mount.
[[nodiscard]] std::vector<std::string> ParseDriveRoots(std::string_view mountinfo);

// ParseDriveRoots on the given file, keeping only roots that are directories here (a container
// binds single files such as /etc/hosts). Empty when the file cannot be read.
[[nodiscard]] std::vector<std::string> ListDriveRoots(
    const std::string& mountinfoPath = "/proc/self/mountinfo");
