#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/drives/DriveTreeRows.h"
#include "engine/drives/FormatDriveSize.h"
#include "engine/platform/CollectDrives.h"
#include "tests/support/TestSupport.h"

using testing_support::CTempDir;

namespace {

// A stand-in for /sys and /proc/self/mountinfo in a temporary folder.
// The inventory read from a fake /sys/block and mountinfo; Windows asks the disks themselves.
[[maybe_unused]] constexpr const char* kLinuxOnly =
    "reads Linux's /sys/block and mountinfo, which Windows does not have";

class SysFixture {
public:
    SysFixture() { std::filesystem::create_directories(m_dir.Path() / "sys" / "block"); }

    // A disk backed by hardware; sectors counts 512-byte units, as sysfs does.
    SysFixture& Disk(const std::string& name, uint64_t sectors, const std::string& model = {}) {
        Write(name + "/size", std::to_string(sectors) + "\n");
        Write(name + "/device/type", "0\n");
        if (!model.empty()) {
            Write(name + "/device/model", model + "    \n");  // sysfs pads models with blanks
        }
        return *this;
    }
    SysFixture& Partition(const std::string& disk, const std::string& name, int number,
                          uint64_t sectors, const std::string& majorMinor) {
        const std::string folder = disk + "/" + name + "/";
        Write(folder + "partition", std::to_string(number) + "\n");
        Write(folder + "size", std::to_string(sectors) + "\n");
        Write(folder + "dev", majorMinor + "\n");
        return *this;
    }
    // Adds one line of mountinfo.
    SysFixture& Mount(const std::string& majorMinor, const std::string& root,
                      const std::string& mountPoint, const std::string& type,
                      const std::string& source) {
        m_mountInfo += "30 1 " + majorMinor + " " + root + " " + mountPoint +
                       " rw,relatime shared:1 - " + type + " " + source + " rw\n";
        return *this;
    }
    SysFixture& Write(const std::string& relative, const std::string& text) {
        m_dir.Write("sys/block/" + relative, text);
        return *this;
    }

    [[nodiscard]] std::vector<PhysicalDriveRecord> Collect() {
        m_dir.Write("mountinfo", m_mountInfo);
        return CollectDrives({m_dir.Path() / "sys", m_dir.Path() / "mountinfo"});
    }

private:
    CTempDir m_dir;
    std::string m_mountInfo;
};

// The rows as "level|text|size|model|entry name|entry size", bold and expanded marked.
std::vector<std::string> Summary(const std::vector<DriveTreeRow>& rows) {
    std::vector<std::string> lines;
    for (const DriveTreeRow& row : rows) {
        EXPECT_EQ(row.image, 0);
        std::string line =
            std::to_string(row.level) + "|" + row.text + "|" + row.size + "|" + row.model;
        if (row.entry) {
            line += "|" + row.entry->name + "|" + std::to_string(row.entry->size);
        }
        line += row.bold ? "|bold" : "";
        line += row.expanded ? "|expanded" : "";
        lines.push_back(line);
    }
    return lines;
}

TEST(DriveInventoryTest, NoDisksGiveTheTwoGroupsOnly) {
#ifdef _WIN32
    GTEST_SKIP() << kLinuxOnly;
#endif
    SysFixture sys;
    sys.Write("loop0/size", "0\n").Write("zram0/size", "8\n");  // virtual, not disks
    EXPECT_TRUE(sys.Collect().empty());
    EXPECT_EQ(Summary(BuildDriveTreeRows({})),
              (std::vector<std::string>{"0|Physical Drives|||bold", "0|Logical Drives||"}));
}

TEST(DriveInventoryTest, MissingSysFolderGivesNoDisks) {
#ifdef _WIN32
    GTEST_SKIP() << kLinuxOnly;
#endif
    EXPECT_TRUE(CollectDrives({"/nonexistent/sys", "/nonexistent/mountinfo"}).empty());
}

TEST(DriveInventoryTest, DisksPartitionsAndMountsMakeTheTree) {
#ifdef _WIN32
    GTEST_SKIP() << kLinuxOnly;
#endif
    SysFixture sys;
    sys.Disk("sdb", 2097152, "Card Reader")  // 1 GiB, two partitions, only one mounted
        .Partition("sdb", "sdb2", 2, 1048576, "8:18")
        .Partition("sdb", "sdb1", 1, 1024000, "8:17")
        .Mount("8:18", "/", "/media/USB\\040STICK", "vfat", "/dev/sdb2")
        .Disk("sda", 41943040, "Samsung SSD 870")  // 20 GiB
        .Partition("sda", "sda10", 10, 2048, "8:10")
        .Partition("sda", "sda2", 2, 20971520, "8:2")
        .Partition("sda", "sda1", 1, 1048576, "8:1")
        .Mount("8:2", "/home", "/srv/bind", "ext4", "/dev/sda2")  // a bind mount comes first
        .Mount("8:2", "/", "/", "ext4", "/dev/sda2")
        .Mount("8:1", "/", "/boot/efi", "vfat", "/dev/sda1")
        .Mount("8:10", "/", "/data", "ext4", "/dev/sda10")
        .Mount("0:22", "/", "/proc", "proc", "proc")
        .Disk("sdc", 0, "Multi-Card")  // a card reader without a card
        .Disk("vda", 2048)             // no model, file system on the whole disk
        .Mount("254:0", "/", "/mnt/vm", "ext4", "/dev/vda")
        .Write("vda/dev", "254:0\n")
        .Disk("sr0", 2048, "DVD-ROM")
        .Write("sr0/device/type", "5\n")
        .Disk("nvme0c0n1", 2048, "hidden path")
        .Write("nvme0c0n1/hidden", "1\n")
        .Write("loop2/size", "4096\n")
        .Write("loop2/loop/backing_file", "/tmp/disk.img\n")
        .Write("loop10/size", "0\n");  // an unattached loop device

    EXPECT_EQ(Summary(BuildDriveTreeRows(sys.Collect())),
              (std::vector<std::string>{
                  "0|Physical Drives|||bold|expanded",
                  "1|Drive #1|2.00 MiB|/tmp/disk.img|/dev/loop2|2097152",
                  "1|Drive #2|20.00 GiB|Samsung SSD 870|/dev/sda|21474836480",
                  "1|Drive #3|1.00 GiB|Card Reader|/dev/sdb|1073741824",
                  "1|Drive #4|0 bytes|Multi-Card|/dev/sdc|0",
                  "1|Drive #5|1.00 MiB||/dev/vda|1048576",
                  "0|Logical Drives|||expanded",
                  "1|/dev/sda1 (/boot/efi)|512.00 MiB||/dev/sda1|536870912",
                  "1|/dev/sda2 (/)|10.00 GiB||/dev/sda2|10737418240",
                  "1|/dev/sda10 (/data)|1.00 MiB||/dev/sda10|1048576",
                  "1|/dev/sdb2 (/media/USB STICK)|512.00 MiB||/dev/sdb2|536870912",
                  "1|/dev/vda (/mnt/vm)|1.00 MiB||/dev/vda|1048576",
              }));
}

TEST(DriveInventoryTest, LogicalDrivesAboveTheDiskSizeGiveTheirSum) {
#ifdef _WIN32
    GTEST_SKIP() << kLinuxOnly;
#endif
    SysFixture sys;
    sys.Disk("sda", 2048, "Odd Disk")  // 1 MiB, yet its partitions claim 3 MiB
        .Partition("sda", "sda1", 1, 4096, "8:1")
        .Partition("sda", "sda2", 2, 2048, "8:2")
        .Mount("8:1", "/", "/a", "ext4", "/dev/sda1")
        .Mount("8:2", "/", "/b", "ext4", "/dev/sda2");
    const std::vector<DriveTreeRow> rows = BuildDriveTreeRows(sys.Collect());
    ASSERT_EQ(rows.size(), 5U);
    EXPECT_EQ(rows[1].size, "3.00 MiB");
    EXPECT_EQ(rows[1].entry, (DriveListEntry{3145728, "/dev/sda"}));
}

TEST(DriveInventoryTest, UnreadableSizesCountAsZero) {
#ifdef _WIN32
    GTEST_SKIP() << kLinuxOnly;
#endif
    SysFixture sys;
    sys.Disk("sda", 0).Write("sda/size", "garbage\n").Disk("sdb", 0).Write("sdb/size", "-5\n");
    const std::vector<PhysicalDriveRecord> disks = sys.Collect();
    ASSERT_EQ(disks.size(), 2U);
    EXPECT_EQ(disks[0].size, 0);
    EXPECT_EQ(disks[1].size, 0);
}

struct SizeCase {
    const char* name;
    uint64_t bytes;
    const char* text;
};

const SizeCase kSizeCases[] = {
    {"Zero", 0, "0 bytes"},
    {"JustBelowOneGiB", 1073741823, "1.00 GiB"},
    {"PartitionOfHalfAGibibyte", 512ULL << 20, "512.00 MiB"},
    {"FreeSpaceNotFloored", 69094721536, "64.35 GiB"},
    {"TwoTerabytes", 2000398934016, "1.82 TiB"},
};

class FormatDriveSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(FormatDriveSizeTest, RoundsInBinaryUnitsLikeFileSizes) {
    EXPECT_EQ(FormatDriveSize(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FormatDriveSizeTest, testing::ValuesIn(kSizeCases),
                         testing_support::RowName{});

}  // namespace
