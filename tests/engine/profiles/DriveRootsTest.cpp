#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/profiles/DriveRoots.h"
#include "tests/support/TestSupport.h"

namespace {

using Roots = std::vector<std::string>;

struct MountCase {
    std::string name;
    std::string mountinfo;
    Roots roots;
};

class DriveRootsTable : public testing::TestWithParam<MountCase> {};

TEST_P(DriveRootsTable, ListsLocalFileSystemsRootFirst) {
    EXPECT_EQ(ParseDriveRoots(GetParam().mountinfo), GetParam().roots);
}

const MountCase kMountCases[] = {
    {"RootFirstThenSortedByPath",
     "40 28 8:3 / /home rw shared:2 - ext4 /dev/sda3 rw\n"
     "28 1 8:2 / / rw shared:1 - ext4 /dev/sda2 rw\n"
     "41 28 8:1 / /boot/efi rw shared:3 - vfat /dev/sda1 rw\n"
     "42 28 0:50 / /tank/data rw - zfs tank/data rw\n",
     {"/", "/boot/efi", "/home", "/tank/data"}},
    {"PseudoNetworkAndSnapImagesLeftOut",
     "28 1 8:2 / / rw - btrfs /dev/nvme0n1p2 rw\n"
     "22 28 0:21 / /proc rw - proc proc rw\n"
     "23 28 0:22 / /sys rw - sysfs sysfs rw\n"
     "24 28 0:6 / /dev rw - devtmpfs devtmpfs rw\n"
     "26 24 0:24 / /dev/shm rw - tmpfs tmpfs rw\n"
     "32 23 0:29 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
     "50 28 0:40 / /mnt/nas rw - nfs4 server:/export rw\n"
     "51 28 0:41 / /mnt/ssh rw - fuse.sshfs ann@host: rw\n"
     "52 28 7:3 / /snap/core22/1122 ro - squashfs /dev/loop3 ro\n",
     {"/"}},
    {"ContainerOverlayRootKept",
     "600 500 0:55 / / rw - overlay overlay rw,lowerdir=/a\n"
     "601 600 254:0 /data /work rw - ext4 /dev/vda rw\n",
     {"/", "/work"}},
    {"UnknownFileSystemOnBlockDeviceKept",
     "28 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
     "60 28 8:17 / /media/old rw - minix /dev/sdb1 rw\n",
     {"/", "/media/old"}},
    {"EscapedBlankInMountPoint",
     "28 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
     "61 28 8:33 / /media/ann/My\\040Disk rw - exfat /dev/sdc1 rw\n",
     {"/", "/media/ann/My Disk"}},
    {"RepeatedMountPointListedOnce",
     "28 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
     "62 28 8:33 / /mnt/usb rw - vfat /dev/sdc1 rw\n"
     "63 62 8:49 / /mnt/usb rw - vfat /dev/sdd1 rw\n",
     {"/", "/mnt/usb"}},
    {"MalformedLinesSkipped",
     "garbage\n\n28 1 8:2 / / rw - ext4 /dev/sda2 rw\n64 28 8:33 / /mnt/x rw ext4\n",
     {"/"}},
    {"NothingMounted", "", {}},
};

INSTANTIATE_TEST_SUITE_P(Mounts, DriveRootsTable, testing::ValuesIn(kMountCases),
                         testing_support::RowName());

TEST(DriveRoots, OnlyExistingFoldersAreOffered) {
#ifdef _WIN32
    GTEST_SKIP() << "reads Linux's mountinfo, whose mount points are POSIX paths";
#endif
    testing_support::CTempDir dir;
    const std::string folder = dir.Path().string();
    const std::string file = dir.Write("hosts", "").string();
    const std::string mountinfo =
        "28 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
        "70 28 8:2 /x " +
        folder +
        " rw - ext4 /dev/sda2 rw\n"
        "71 28 8:2 /y " +
        file +
        " rw - ext4 /dev/sda2 rw\n"
        "72 28 8:2 /z /no/such/mount rw - ext4 /dev/sda2 rw\n";
    EXPECT_EQ(ListDriveRoots(dir.Write("mountinfo", mountinfo).string()), (Roots{"/", folder}));
    EXPECT_TRUE(ListDriveRoots(folder + "/absent").empty());
}

TEST(DriveRoots, ThisMachineOffersItsRootFirst) {
#ifdef _WIN32
    GTEST_SKIP() << "reads Linux's /proc/self/mountinfo; Windows has drive letters";
#endif
    const Roots roots = ListDriveRoots();
    ASSERT_FALSE(roots.empty());
    EXPECT_EQ(roots.front(), "/");
}

}  // namespace
