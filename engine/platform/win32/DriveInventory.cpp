#include <windows.h>
// winioctl.h needs the types of windows.h first.
#include <winioctl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/platform/CollectDrives.h"

namespace {

int64_t LengthOf(HANDLE handle) {
    GET_LENGTH_INFORMATION length{};
    DWORD returned = 0;
    return ::DeviceIoControl(handle, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length, sizeof length,
                             &returned, nullptr)
               ? static_cast<int64_t>(length.Length.QuadPart)
               : 0;
}

// The maker's vendor and product texts, trimmed; empty when the device does not tell.
std::string ModelOf(HANDLE handle) {
    STORAGE_PROPERTY_QUERY query{};
    query.PropertyId = StorageDeviceProperty;
    query.QueryType = PropertyStandardQuery;
    std::vector<char> buffer(1024);
    DWORD returned = 0;
    if (!::DeviceIoControl(handle, IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query,
                           buffer.data(), static_cast<DWORD>(buffer.size()), &returned, nullptr) ||
        returned < sizeof(STORAGE_DEVICE_DESCRIPTOR)) {
        return {};
    }
    const auto* descriptor = reinterpret_cast<const STORAGE_DEVICE_DESCRIPTOR*>(buffer.data());
    // Offsets name zero-terminated texts inside the returned bytes; 0 means absent.
    const auto text = [&](DWORD offset) {
        if (offset == 0 || offset >= returned) {
            return std::string();
        }
        const char* begin = buffer.data() + offset;
        std::string value(begin, strnlen(begin, returned - offset));
        const size_t first = value.find_first_not_of(' ');
        const size_t last = value.find_last_not_of(' ');
        return first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
    };
    const std::string vendor = text(descriptor->VendorIdOffset);
    const std::string product = text(descriptor->ProductIdOffset);
    return vendor.empty() ? product : product.empty() ? vendor : vendor + " " + product;
}

// The disk number a volume lies on, or -1 (a volume spanning disks, or no answer).
int DiskOfVolume(const std::wstring& volume) {
    HANDLE handle = ::CreateFileW(volume.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return -1;
    }
    VOLUME_DISK_EXTENTS extents{};
    DWORD returned = 0;
    const bool ok = ::DeviceIoControl(handle, IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0,
                                      &extents, sizeof extents, &returned, nullptr) != 0;
    ::CloseHandle(handle);
    return ok && extents.NumberOfDiskExtents == 1 ? static_cast<int>(extents.Extents[0].DiskNumber)
                                                  : -1;
}

}  // namespace

// The physical drives found by probing \\.\PhysicalDrive0..N (a query without read access
// needs no administrator rights), with their model, and the fixed or removable drive letters
// whose volume lies on each.
std::vector<PhysicalDriveRecord> CollectDrives(const DriveInventorySource& /*source*/) {
    // Drive letters first: each is matched to its disk by the volume's extents.
    struct Letter {
        int disk;
        LogicalDriveRecord record;
    };
    std::vector<Letter> letters;
    wchar_t roots[512] = {};
    const DWORD length = ::GetLogicalDriveStringsW(static_cast<DWORD>(std::size(roots)), roots);
    for (const wchar_t* root = roots; length > 0 && length < std::size(roots) && *root != L'\0';
         root += wcslen(root) + 1) {
        const UINT type = ::GetDriveTypeW(root);
        if (type != DRIVE_FIXED && type != DRIVE_REMOVABLE) {
            continue;
        }
        const wchar_t letter = root[0];
        const std::wstring volume = std::wstring(L"\\\\.\\") + letter + L":";
        const int disk = DiskOfVolume(volume);
        if (disk < 0) {
            continue;
        }
        HANDLE handle = ::CreateFileW(volume.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
        const int64_t size = handle != INVALID_HANDLE_VALUE ? LengthOf(handle) : 0;
        if (handle != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle);
        }
        const char name = static_cast<char>(letter);
        letters.push_back(
            {disk, {std::string("\\\\.\\") + name + ":", std::string(1, name) + ":\\", size}});
    }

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
        PhysicalDriveRecord disk{
            "\\\\.\\PhysicalDrive" + std::to_string(n), ModelOf(handle), LengthOf(handle), {}};
        ::CloseHandle(handle);
        if (disk.size > 0) {
            for (const Letter& letter : letters) {
                if (letter.disk == n) {
                    disk.logical.push_back(letter.record);
                }
            }
        }
        disks.push_back(std::move(disk));
    }
    return disks;
}
