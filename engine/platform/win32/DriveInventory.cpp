#include <windows.h>
// winioctl.h needs the types of windows.h first.
#include <winioctl.h>

#include <string>

#include "engine/drives/CollectDrives.h"

namespace {

int64_t LengthOf(HANDLE handle) {
    GET_LENGTH_INFORMATION length{};
    DWORD returned = 0;
    return ::DeviceIoControl(handle, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length, sizeof length,
                             &returned, nullptr)
               ? static_cast<int64_t>(length.Length.QuadPart)
               : 0;
}

}  // namespace

// The physical drives found by probing \\.\PhysicalDrive0..N (opening a drive needs no
// administrator rights for a query without read access); logical drives are not matched to
// their disks here.
std::vector<PhysicalDriveRecord> CollectDrives(const DriveInventorySource& /*source*/) {
    std::vector<PhysicalDriveRecord> disks;
    constexpr int kMaxDrives = 32;
    for (int n = 0; n < kMaxDrives; ++n) {
        const std::wstring path = L"\\\\.\\PhysicalDrive" + std::to_wstring(n);
        HANDLE handle =
            ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            continue;
        }
        disks.push_back({"\\\\.\\PhysicalDrive" + std::to_string(n), {}, LengthOf(handle), {}});
        ::CloseHandle(handle);
    }
    return disks;
}
