#include "engine/platform/FileIo.h"

#include <windows.h>
// winioctl.h needs the types of windows.h first.
#include <winioctl.h>

#include <atomic>
#include <cerrno>

#include "engine/platform/win32/Wide.h"

namespace {

// Last sector size a device answered; survives from one drive to the next.
std::atomic<uint16_t> g_driveGeometryCache{0};

HANDLE H(const FileHandle& file) {
    return reinterpret_cast<HANDLE>(file.NativeHandle());
}

// "PhysicalDrive0", "C:" and "\\.\..." name devices; anything else is a file path.
std::wstring RawPath(const std::string& name) {
    if (name.rfind("\\\\.\\", 0) == 0 || name.rfind("//./", 0) == 0) {
        return win32::WidePath(name);
    }
    if (name.rfind("PhysicalDrive", 0) == 0 || (name.size() == 2 && name[1] == ':')) {
        return L"\\\\.\\" + win32::Widen(name);
    }
    return win32::WidePath(name);
}

bool IsDevice(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    return ::GetFileType(handle) == FILE_TYPE_DISK && !::GetFileInformationByHandle(handle, &info);
}

}  // namespace

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        Close();
        m_native = other.Release();
    }
    return *this;
}

FileHandle::~FileHandle() {
    Close();
}

void FileHandle::Close() noexcept {
    if (m_native != kNone) {
        ::CloseHandle(reinterpret_cast<HANDLE>(m_native));
        m_native = kNone;
    }
}

FileHandle::Native FileHandle::Release() noexcept {
    const Native native = m_native;
    m_native = kNone;
    return native;
}

FileHandle OpenFile(const std::string& name, OpenKind kind) {
    if (name.empty()) {
        errno = ENOENT;
        return {};
    }
    // Exclusive: readers may share, writers may not, so a mailbox that a running mail program
    // holds open for writing is refused as "in use" and nobody can write while we read.
    const std::wstring path = kind == OpenKind::Raw ? RawPath(name) : win32::WidePath(name);
    const DWORD share = kind == OpenKind::Raw
                            ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                            : FILE_SHARE_READ;
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        win32::SetErrnoFromLast();
        return {};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(handle, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        ::CloseHandle(handle);
        errno = EISDIR;
        return {};
    }
    // A named pipe or a console is no mailbox file.
    if (kind == OpenKind::Exclusive && ::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        errno = kNotRegularFileError;
        return {};
    }
    // The share mode lets other readers in, a second exclusive opener (another Mailvane, the
    // CLI beside the GUI) too. A lock on one byte far past any end of file keeps those out, as
    // flock does on POSIX, without stopping a read of the file's own bytes; it goes with the
    // handle.
    if (kind == OpenKind::Exclusive) {
        OVERLAPPED at{};
        at.Offset = 0xFFFFFFF0U;
        at.OffsetHigh = 0x7FFFFFFFU;
        if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                          &at)) {
            // A file system without locks (some network shares) still has the share mode.
            const DWORD error = ::GetLastError();
            if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
                ::CloseHandle(handle);
                errno = EBUSY;
                return {};
            }
        }
    }
    return FileHandle(reinterpret_cast<FileHandle::Native>(handle));
}

bool SeekFile(const FileHandle& file, uint64_t offset) {
    if (offset > static_cast<uint64_t>(INT64_MAX)) {
        return false;
    }
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    return ::SetFilePointerEx(H(file), to, nullptr, FILE_BEGIN) != 0;
}

uint64_t FileSize(const FileHandle& file) {
    if (!file.IsOpen()) {
        return 0;
    }
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(H(file), &size) && size.QuadPart > 0) {
        return static_cast<uint64_t>(size.QuadPart);
    }
    GET_LENGTH_INFORMATION length{};
    DWORD returned = 0;
    if (::DeviceIoControl(H(file), IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &length, sizeof length,
                          &returned, nullptr) &&
        length.Length.QuadPart > 0) {
        return static_cast<uint64_t>(length.Length.QuadPart);
    }
    return 0;
}

uint16_t SectorSize(const FileHandle& file) {
    if (!file.IsOpen()) {
        return g_driveGeometryCache;
    }
    if (IsDevice(H(file))) {
        DISK_GEOMETRY_EX geometry{};
        DWORD returned = 0;
        if (::DeviceIoControl(H(file), IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0, &geometry,
                              sizeof geometry, &returned, nullptr) &&
            geometry.Geometry.BytesPerSector > 0) {
            g_driveGeometryCache = static_cast<uint16_t>(geometry.Geometry.BytesPerSector);
        }
    } else if (::GetFileType(H(file)) == FILE_TYPE_DISK) {
        g_driveGeometryCache = 512;
    }
    return g_driveGeometryCache;
}

int64_t ReadFileAt(const FileHandle& file, uint64_t offset, void* buffer, size_t size) {
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        const size_t want = size - done;
        const DWORD chunk = want > (1U << 30) ? (1U << 30) : static_cast<DWORD>(want);
        OVERLAPPED at{};
        const uint64_t position = offset + done;
        at.Offset = static_cast<DWORD>(position & 0xFFFFFFFFU);
        at.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD n = 0;
        if (!::ReadFile(H(file), out + done, chunk, &n, &at)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) {
                break;
            }
            win32::SetErrnoFromLast();
            return done > 0 ? static_cast<int64_t>(done) : -1;
        }
        if (n == 0) {
            break;
        }
        done += n;
    }
    return static_cast<int64_t>(done);
}

int64_t ReadFileNext(const FileHandle& file, void* buffer, size_t size) {
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        const size_t want = size - done;
        const DWORD chunk = want > (1U << 30) ? (1U << 30) : static_cast<DWORD>(want);
        DWORD n = 0;
        if (!::ReadFile(H(file), out + done, chunk, &n, nullptr)) {
            if (::GetLastError() == ERROR_HANDLE_EOF) {
                break;
            }
            win32::SetErrnoFromLast();
            return done > 0 ? static_cast<int64_t>(done) : -1;
        }
        if (n == 0) {
            break;
        }
        done += n;
    }
    return static_cast<int64_t>(done);
}

SameFile CompareFiles(const FileHandle& file, const std::string& path) {
    // Opening for no access at all succeeds even while others hold the file; a link is
    // followed to what it names.
    HANDLE named = ::CreateFileW(win32::WidePath(path).c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? SameFile::No
                                                                              : SameFile::Unknown;
    }
    BY_HANDLE_FILE_INFORMATION other{};
    const bool namedKnown = ::GetFileInformationByHandle(named, &other) != 0;
    ::CloseHandle(named);
    // A file index of 0 is what some file systems (network shares, RAM disks) answer for every
    // file: no identity at all.
    if (!namedKnown || (other.nFileIndexHigh == 0 && other.nFileIndexLow == 0)) {
        return SameFile::Unknown;
    }
    if (!file.IsOpen()) {
        return SameFile::Unknown;
    }
    BY_HANDLE_FILE_INFORMATION open{};
    if (!::GetFileInformationByHandle(H(file), &open)) {
        // A raw disk or volume has no file identity; what path names has one, so it is a file
        // on some volume and not the device itself.
        return IsDevice(H(file)) ? SameFile::No : SameFile::Unknown;
    }
    if (open.nFileIndexHigh == 0 && open.nFileIndexLow == 0) {
        return SameFile::Unknown;
    }
    return open.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
                   open.nFileIndexHigh == other.nFileIndexHigh &&
                   open.nFileIndexLow == other.nFileIndexLow
               ? SameFile::Yes
               : SameFile::No;
}
