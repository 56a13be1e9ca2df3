#include "engine/platform/VolumeIdentity.h"

#include <windows.h>
// winioctl.h needs the types of windows.h first.
#include <winioctl.h>

#include "engine/platform/win32/Wide.h"

namespace {

// The disk number and partition of the volume or disk a handle has open; false when unknown.
bool DeviceNumber(HANDLE handle, STORAGE_DEVICE_NUMBER& number) {
    DWORD returned = 0;
    return DeviceIoControl(handle, IOCTL_STORAGE_GET_DEVICE_NUMBER, nullptr, 0, &number,
                           sizeof number, &returned, nullptr) != 0;
}

}  // namespace

SameFile FolderIsOnSource(const FileHandle& source, const std::string& folder) {
    const auto sourceHandle = reinterpret_cast<HANDLE>(source.NativeHandle());
    if (!source.IsOpen()) {
        return SameFile::Unknown;
    }
    if (GetFileType(sourceHandle) == FILE_TYPE_DISK) {
        BY_HANDLE_FILE_INFORMATION info{};
        // A regular file (an image) answers file information; Windows mounts no image here.
        if (GetFileInformationByHandle(sourceHandle, &info) != 0 &&
            (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0 && info.nNumberOfLinks > 0) {
            return SameFile::No;
        }
    }
    STORAGE_DEVICE_NUMBER scanned{};
    if (!DeviceNumber(sourceHandle, scanned)) {
        return SameFile::Unknown;
    }
    wchar_t root[MAX_PATH] = {};
    if (GetVolumePathNameW(win32::WidePath(folder).c_str(), root, MAX_PATH) == 0) {
        return SameFile::Unknown;
    }
    std::wstring volume = root;
    if (!volume.empty() && volume.back() == L'\\') {
        volume.pop_back();
    }
    HANDLE target =
        CreateFileW((L"\\\\.\\" + volume).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    if (target == INVALID_HANDLE_VALUE) {
        return SameFile::Unknown;
    }
    STORAGE_DEVICE_NUMBER written{};
    const bool known = DeviceNumber(target, written);
    CloseHandle(target);
    if (!known) {
        return SameFile::Unknown;
    }
    // A whole disk answers partition 0 and holds every partition on it.
    const bool sameDisk =
        written.DeviceType == scanned.DeviceType && written.DeviceNumber == scanned.DeviceNumber;
    return sameDisk && (scanned.PartitionNumber == 0 ||
                        scanned.PartitionNumber == written.PartitionNumber)
               ? SameFile::Yes
               : SameFile::No;
}
