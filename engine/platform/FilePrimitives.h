#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// File and device handles are plain POSIX descriptors; the caller owns each one and closes it
// with CloseDrive.
using DriveHandle = int;
inline constexpr DriveHandle kInvalidDrive = -1;

enum class OpenKind {
    // Read-only and without sharing: an exclusive flock is held while the handle is open, so a
    // second exclusive opener (in this or another process) fails as "in use" (errno EBUSY).
    Exclusive,
    // Shared read-only open of a block device ("sda", "/dev/sda1") or any file path.
    Raw,
};

[[nodiscard]] DriveHandle OpenDrive(const std::string& name, OpenKind kind);
void CloseDrive(DriveHandle handle);
// Moves the file position to offset from the start; false when positioning failed.
[[nodiscard]] bool SeekDrive(DriveHandle handle, uint64_t offset);
// Size in bytes of a file or a block device; 0 when it cannot be read.
[[nodiscard]] uint64_t GetFileSize64(DriveHandle handle);
// Sector size of the device behind handle (512 for a regular file, such as a disk image). A
// failed query answers the value of the last successful one, or 0 when none ever succeeded.
[[nodiscard]] uint16_t GetBytesPerSector(DriveHandle handle);
// "cannot open <path>: <reason>" for the errno a failed open left ("the file is in use by
// another process" for an exclusive open that another holder refused).
[[nodiscard]] std::string OpenFailureText(const std::string& path, int error);
// "1024 Bytes", "1.50 KB", "3.00 MB", "3.00 GB": the size text shown for a file.
[[nodiscard]] std::string FormatFileSize(uint64_t bytes);

// Reads up to size bytes at offset, retrying short reads; the count read, or -1 on an error
// before anything was read. Does not move the file position.
[[nodiscard]] int64_t ReadDriveAt(DriveHandle handle, uint64_t offset, void* buffer, size_t size);
// Reads at the current file position, retrying short reads; the count read, or -1.
[[nodiscard]] int64_t ReadDrive(DriveHandle handle, void* buffer, size_t size);

// Keeps a handle open for the life of a scope.
class CDriveHandle {
public:
    CDriveHandle() = default;
    explicit CDriveHandle(DriveHandle handle) : m_handle(handle) {}
    CDriveHandle(const CDriveHandle&) = delete;
    CDriveHandle& operator=(const CDriveHandle&) = delete;
    CDriveHandle(CDriveHandle&& other) noexcept : m_handle(other.Release()) {}
    CDriveHandle& operator=(CDriveHandle&& other) noexcept;
    ~CDriveHandle();

    [[nodiscard]] DriveHandle Get() const { return m_handle; }
    [[nodiscard]] bool IsValid() const { return m_handle != kInvalidDrive; }
    DriveHandle Release();

private:
    DriveHandle m_handle = kInvalidDrive;
};
