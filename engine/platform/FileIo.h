#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

// Reading files and devices. Every source is opened read-only; nothing here writes.

// An open file or device, closed when the object goes. Move-only; an empty handle (default
// constructed, moved from, or a failed open) is not open and reads nothing.
class FileHandle {
public:
    // The operating system's own handle (a descriptor on POSIX, a HANDLE on Windows); only the
    // platform implementation looks inside.
    using Native = std::intptr_t;

    FileHandle() noexcept = default;
    explicit FileHandle(Native native) noexcept : m_native(native) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle(FileHandle&& other) noexcept : m_native(other.Release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    ~FileHandle();

    [[nodiscard]] bool IsOpen() const noexcept { return m_native != kNone; }
    [[nodiscard]] Native NativeHandle() const noexcept { return m_native; }
    // Closes the file now (an exclusive open's hold ends with it); harmless when not open.
    void Close() noexcept;

private:
    static constexpr Native kNone = -1;
    Native Release() noexcept;

    Native m_native = kNone;
};

enum class OpenKind {
    // Read-only and without sharing: the hold lasts while the handle is open, so a second
    // exclusive opener (in this or another process) fails as "in use" (errno EBUSY). Only a
    // regular file whose size tells its bytes is opened: anything else (a pipe, a device, a file
    // of /proc or /sys) fails with kNotRegularFileError.
    Exclusive,
    // Shared read-only open of a block device ("sda", "/dev/sda1") or any file path.
    Raw,
};

// The errno of an exclusive open refused because the name is no regular file.
inline constexpr int kNotRegularFileError = ENODEV;

// Opens an existing file or device; a folder is refused (EISDIR). On failure the handle is not
// open and errno says why.
[[nodiscard]] FileHandle OpenFile(const std::string& name, OpenKind kind);
// Size in bytes of a file or a block device; 0 when it cannot be read.
[[nodiscard]] uint64_t FileSize(const FileHandle& file);
// Sector size of the device behind file (512 for a regular file, such as a disk image). A
// failed query answers the value of the last successful one, or 0 when none ever succeeded.
[[nodiscard]] uint16_t SectorSize(const FileHandle& file);
// Reads up to size bytes at offset, retrying short reads; the count read, or -1 on an error
// before anything was read. Does not move the file position.
[[nodiscard]] int64_t ReadFileAt(const FileHandle& file, uint64_t offset, void* buffer,
                                 size_t size);
// Moves the file position to offset from the start; false when positioning failed.
[[nodiscard]] bool SeekFile(const FileHandle& file, uint64_t offset);
// Reads at the current file position, retrying short reads; the count read, or -1.
[[nodiscard]] int64_t ReadFileNext(const FileHandle& file, void* buffer, size_t size);

// Whether path names the very file or device that file has open (a link followed).
enum class SameFile {
    No,       // known to differ: nothing is at path, or both identities were read and differ
    Yes,      // one file (one device and inode; one volume serial and file index)
    Unknown,  // an identity could not be read: a writer must take it for Yes
};
[[nodiscard]] SameFile CompareFiles(const FileHandle& file, const std::string& path);

// "cannot open <path>: <reason>" for the errno a failed open left ("the file is in use by
// another process" for an exclusive open that another holder refused, "not a regular file ..."
// for kNotRegularFileError).
// Reads a small text file whole (a system table such as /proc/self/mountinfo, whose size the
// file system does not tell); false when it cannot be read.
[[nodiscard]] bool ReadSmallTextFile(const std::string& path, std::string& text);
[[nodiscard]] std::string OpenFailureText(const std::string& path, int error);
