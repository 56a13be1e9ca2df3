#include "engine/profiles/DriveRoots.h"

#include <algorithm>
#include <array>

#include "engine/platform/Directory.h"
#include "engine/platform/FileIo.h"

namespace {

constexpr std::array<std::string_view, 21> kDiskFileSystems = {
    "ext2",  "ext3",    "ext4",    "xfs",     "btrfs", "vfat",     "msdos",
    "exfat", "ntfs",    "ntfs3",   "fuseblk", "f2fs",  "jfs",      "reiserfs",
    "hfs",   "hfsplus", "iso9660", "udf",     "zfs",   "bcachefs", "nilfs2",
};

// Never drives although some come from a /dev source: snap packages are squashfs loop images.
constexpr std::array<std::string_view, 4> kNotDrives = {"squashfs", "tmpfs", "devtmpfs", "ramfs"};

template <size_t N>
bool Contains(const std::array<std::string_view, N>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The kernel writes a blank, tab, newline and backslash of a mount point as \040, \011, \012 and
// \134.
std::string DecodeMountPoint(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto octal = [&](size_t at) { return text[at] >= '0' && text[at] <= '7'; };
        if (text[i] == '\\' && i + 3 < text.size() && octal(i + 1) && octal(i + 2) &&
            octal(i + 3)) {
            out += static_cast<char>(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) |
                                     (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    while (!line.empty()) {
        const size_t start = line.find_first_not_of(' ');
        if (start == std::string_view::npos) {
            break;
        }
        line.remove_prefix(start);
        const size_t end = std::min(line.find(' '), line.size());
        fields.push_back(line.substr(0, end));
        line.remove_prefix(end);
    }
    return fields;
}

bool IsDirectory(const std::string& path) {
    return KindOfPath(path) == EntryKind::Folder;
}

}  // namespace

std::vector<std::string> ParseDriveRoots(std::string_view mountinfo) {
    bool hasRoot = false;
    std::vector<std::string> others;
    while (!mountinfo.empty()) {
        const size_t end = std::min(mountinfo.find('\n'), mountinfo.size());
        const std::vector<std::string_view> fields = SplitFields(mountinfo.substr(0, end));
        mountinfo.remove_prefix(std::min(end + 1, mountinfo.size()));
        // id parent major:minor root mount-point options [optional...] - type source options
        const auto dash = std::find(fields.begin(), fields.end(), "-");
        if (fields.size() < 5 || dash == fields.end() || fields.end() - dash < 3) {
            continue;
        }
        const std::string mountPoint = DecodeMountPoint(fields[4]);
        const std::string_view type = dash[1];
        const std::string_view source = dash[2];
        if (mountPoint == "/") {
            hasRoot = true;
            continue;
        }
        const bool local = Contains(kDiskFileSystems, type) ||
                           (source.starts_with("/dev/") && !Contains(kNotDrives, type));
        if (local && !mountPoint.empty() && mountPoint.front() == '/') {
            others.push_back(mountPoint);
        }
    }
    std::sort(others.begin(), others.end());
    others.erase(std::unique(others.begin(), others.end()), others.end());
    std::vector<std::string> roots;
    if (hasRoot) {
        roots.emplace_back("/");
    }
    roots.insert(roots.end(), others.begin(), others.end());
    return roots;
}

std::vector<std::string> ListDriveRoots(const std::string& mountinfoPath) {
    std::string text;
    if (!ReadSmallTextFile(mountinfoPath, text)) {
        return {};
    }
    std::vector<std::string> roots = ParseDriveRoots(text);
    std::erase_if(roots, [](const std::string& root) { return !IsDirectory(root); });
    return roots;
}
