#include "engine/platform/CollectDrives.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// sysfs gives block device sizes in 512-byte units, whatever the device's sector size.
constexpr int64_t kSysfsUnit = 512;
// SCSI peripheral type of CD and DVD drives, which are no disks here.
constexpr std::string_view kOpticalType = "5";

std::string Trim(std::string text) {
    const auto blank = [](unsigned char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    };
    while (!text.empty() && blank(static_cast<unsigned char>(text.back()))) {
        text.pop_back();
    }
    size_t start = 0;
    while (start < text.size() && blank(static_cast<unsigned char>(text[start]))) {
        ++start;
    }
    return text.substr(start);
}

// The first line of a small attribute file, trimmed; empty when it cannot be read.
std::string ReadAttribute(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return Trim(line);
}

bool Exists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

int64_t ParseDecimal(std::string_view text) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && value > 0 ? value : 0;
}

int64_t ReadSizeBytes(const fs::path& device) {
    const int64_t units = ParseDecimal(ReadAttribute(device / "size"));
    return units <= INT64_MAX / kSysfsUnit ? units * kSysfsUnit : 0;
}

// Orders "sda" < "sdb" and "loop2" < "loop10": runs of digits compare by value.
bool NaturalLess(const std::string& a, const std::string& b) {
    size_t i = 0;
    size_t j = 0;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            size_t ei = i;
            size_t ej = j;
            while (ei < a.size() && digit(a[ei])) {
                ++ei;
            }
            while (ej < b.size() && digit(b[ej])) {
                ++ej;
            }
            std::string_view na = std::string_view(a).substr(i, ei - i);
            std::string_view nb = std::string_view(b).substr(j, ej - j);
            na.remove_prefix(std::min(na.find_first_not_of('0'), na.size()));
            nb.remove_prefix(std::min(nb.find_first_not_of('0'), nb.size()));
            if (na.size() != nb.size()) {
                return na.size() < nb.size();
            }
            if (na != nb) {
                return na < nb;
            }
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j]) {
                return a[i] < b[j];
            }
            ++i;
            ++j;
        }
    }
    return a.size() - i < b.size() - j;
}

std::vector<std::string> SubdirectoryNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code ignored;
        if (it->is_directory(ignored)) {  // follows the symbolic links of /sys/block
            names.push_back(it->path().filename().string());
        }
    }
    return names;
}

// mountinfo escapes blanks, tabs, newlines and backslashes as three octal digits.
std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            const std::string_view digits = text.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(),
                            [](char c) { return c >= '0' && c <= '7'; })) {
                out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 +
                                         (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

struct Mount {
    std::string majorMinor;  // "8:1"
    std::string root;        // the mounted folder of the file system; "/" for the whole of it
    std::string mountPoint;
    std::string source;  // "/dev/sda1", or a pseudo name
};

std::vector<Mount> ReadMounts(const fs::path& mountInfo) {
    std::vector<Mount> mounts;
    std::ifstream in(mountInfo);
    std::string line;
    while (std::getline(in, line)) {
        // id parent major:minor root mount-point options [optional...] - type source options
        std::istringstream fields(line);
        std::string id;
        std::string parent;
        Mount mount;
        if (!(fields >> id >> parent >> mount.majorMinor >> mount.root >> mount.mountPoint)) {
            continue;
        }
        std::string field;
        while (fields >> field && field != "-") {
        }
        std::string type;
        if (field != "-" || !(fields >> type >> mount.source)) {
            continue;
        }
        mount.root = Unescape(mount.root);
        mount.mountPoint = Unescape(mount.mountPoint);
        mount.source = Unescape(mount.source);
        mounts.push_back(std::move(mount));
    }
    return mounts;
}

// Where the partition's file system is mounted: the first mount of its whole file system, else
// its first mount of a sub-folder; empty when it is not mounted.
std::string MountPointOf(const std::vector<Mount>& mounts, const std::string& majorMinor,
                         const std::string& devicePath) {
    std::string first;
    for (const Mount& mount : mounts) {
        const bool same =
            (!majorMinor.empty() && mount.majorMinor == majorMinor) || mount.source == devicePath;
        if (!same) {
            continue;
        }
        if (mount.root == "/") {
            return mount.mountPoint;
        }
        if (first.empty()) {
            first = mount.mountPoint;
        }
    }
    return first;
}

bool IsDisk(const fs::path& device) {
    if (ReadAttribute(device / "hidden") == "1") {
        return false;  // a path of a multipath device, which is listed once under its own name
    }
    if (Exists(device / "device")) {
        return ReadAttribute(device / "device" / "type") != kOpticalType;
    }
    // Loop devices stand for disk images; an unattached one has no backing file.
    return Exists(device / "loop" / "backing_file");
}

std::string ModelOf(const fs::path& device) {
    for (const char* attribute : {"device/model", "device/name", "loop/backing_file"}) {
        std::string model = ReadAttribute(device / attribute);
        if (!model.empty()) {
            return model;
        }
    }
    return {};
}

struct Partition {
    int64_t number = 0;
    std::string name;
};

std::vector<Partition> PartitionsOf(const fs::path& device) {
    std::vector<Partition> partitions;
    for (std::string& name : SubdirectoryNames(device)) {
        const fs::path entry = device / name;
        if (Exists(entry / "partition")) {
            partitions.push_back(
                {ParseDecimal(ReadAttribute(entry / "partition")), std::move(name)});
        }
    }
    std::sort(partitions.begin(), partitions.end(), [](const Partition& a, const Partition& b) {
        return a.number != b.number ? a.number < b.number : NaturalLess(a.name, b.name);
    });
    return partitions;
}

std::vector<LogicalDriveRecord> LogicalDrivesOf(const fs::path& device, const std::string& name,
                                                const std::vector<Mount>& mounts) {
    std::vector<LogicalDriveRecord> logical;
    const auto add = [&](const fs::path& entry, const std::string& kernelName) {
        const std::string path = "/dev/" + kernelName;
        std::string mountPoint = MountPointOf(mounts, ReadAttribute(entry / "dev"), path);
        if (!mountPoint.empty()) {
            logical.push_back({path, std::move(mountPoint), ReadSizeBytes(entry)});
        }
    };
    const std::vector<Partition> partitions = PartitionsOf(device);
    if (partitions.empty()) {
        add(device, name);  // a file system on the whole disk, as on many memory sticks
    }
    for (const Partition& partition : partitions) {
        add(device / partition.name, partition.name);
    }
    return logical;
}

}  // namespace

std::vector<PhysicalDriveRecord> CollectDrives(const DriveInventorySource& source) {
    std::vector<PhysicalDriveRecord> disks;
    const fs::path block = source.sysRoot / "block";
    std::vector<std::string> names = SubdirectoryNames(block);
    std::sort(names.begin(), names.end(), NaturalLess);
    const std::vector<Mount> mounts = ReadMounts(source.mountInfo);
    for (const std::string& name : names) {
        const fs::path device = block / name;
        if (!IsDisk(device)) {
            continue;
        }
        PhysicalDriveRecord disk{"/dev/" + name, ModelOf(device), ReadSizeBytes(device), {}};
        if (disk.size >= 1) {
            disk.logical = LogicalDrivesOf(device, name, mounts);
        }
        disks.push_back(std::move(disk));
    }
    return disks;
}
