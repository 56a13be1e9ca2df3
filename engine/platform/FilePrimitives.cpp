#include "engine/platform/FilePrimitives.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/base/NumberText.h"

namespace {

// Last sector size a device answered; survives from one drive to the next.
std::atomic<uint16_t> g_driveGeometryCache{0};

std::string RawPath(const std::string& name) {
    // A bare device name ("sda", "sdb1") lives under /dev; anything with a slash is a path.
    return name.find('/') == std::string::npos ? "/dev/" + name : name;
}

}  // namespace

DriveHandle OpenDrive(const std::string& name, OpenKind kind) {
    if (name.empty()) {
        errno = ENOENT;
        return kInvalidDrive;
    }
    const std::string path = kind == OpenKind::Raw ? RawPath(name) : name;
    // O_NONBLOCK: a FIFO given as a mailbox or image would otherwise hold the open until some
    // writer appears; reads of files and block devices ignore the flag.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return kInvalidDrive;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        errno = error;
        return kInvalidDrive;
    }
    if (kind == OpenKind::Exclusive && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        errno = error;
        return kInvalidDrive;
    }
    return fd;
}

void CloseDrive(DriveHandle handle) {
    if (handle != kInvalidDrive) {
        ::close(handle);  // also drops the flock of an exclusive open
    }
}

bool SeekDrive(DriveHandle handle, uint64_t offset) {
    if (offset > static_cast<uint64_t>(INT64_MAX)) {
        return false;
    }
    return ::lseek(handle, static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(-1);
}

uint64_t GetFileSize64(DriveHandle handle) {
    struct stat st {};
    if (::fstat(handle, &st) != 0) {
        return 0;
    }
    if (S_ISBLK(st.st_mode)) {
        uint64_t bytes = 0;
        return ::ioctl(handle, BLKGETSIZE64, &bytes) == 0 ? bytes : 0;
    }
    return st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

uint16_t GetBytesPerSector(DriveHandle handle) {
    struct stat st {};
    if (::fstat(handle, &st) == 0) {
        if (S_ISBLK(st.st_mode)) {
            int sectorSize = 0;
            if (::ioctl(handle, BLKSSZGET, &sectorSize) == 0 && sectorSize > 0) {
                g_driveGeometryCache = static_cast<uint16_t>(sectorSize & 0xFFFF);
            }
        } else if (S_ISREG(st.st_mode)) {
            g_driveGeometryCache = 512;
        }
    }
    return g_driveGeometryCache;
}

std::string OpenFailureText(const std::string& path, int error) {
    const char* reason =
        error == EBUSY ? "the file is in use by another process" : std::strerror(error);
    return "cannot open " + path + ": " + reason;
}

std::string FormatFileSize(uint64_t bytes) {
    constexpr uint64_t kGiB = 1ULL << 30;
    constexpr uint64_t kMiB = 1ULL << 20;
    // GB and MB show the whole quotient; the bounds are strict (2^30 bytes is "1024.00 MB").
    if (bytes > kGiB) {
        return FixedTwoDecimals(static_cast<double>(bytes / kGiB)) + " GB";
    }
    if (bytes > kMiB) {
        return FixedTwoDecimals(static_cast<double>(bytes / kMiB)) + " MB";
    }
    if (bytes > 1024) {
        return FixedTwoDecimals(static_cast<double>(bytes) / 1024.0) + " KB";
    }
    return std::to_string(bytes) + " Bytes";
}

namespace {

// Repeats read(done) until size bytes are in, the end is reached or an error other than EINTR
// occurs; an error after some bytes still answers those bytes.
template <typename ReadSome>
int64_t ReadFully(size_t size, ReadSome readSome) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = readSome(done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return done > 0 ? static_cast<int64_t>(done) : -1;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

}  // namespace

int64_t ReadDriveAt(DriveHandle handle, uint64_t offset, void* buffer, size_t size) {
    auto* out = static_cast<char*>(buffer);
    return ReadFully(size, [&](size_t done) {
        return ::pread(handle, out + done, size - done, static_cast<off_t>(offset + done));
    });
}

int64_t ReadDrive(DriveHandle handle, void* buffer, size_t size) {
    auto* out = static_cast<char*>(buffer);
    return ReadFully(size, [&](size_t done) { return ::read(handle, out + done, size - done); });
}

CDriveHandle& CDriveHandle::operator=(CDriveHandle&& other) noexcept {
    if (this != &other) {
        CloseDrive(m_handle);
        m_handle = other.Release();
    }
    return *this;
}

CDriveHandle::~CDriveHandle() {
    CloseDrive(m_handle);
}

DriveHandle CDriveHandle::Release() {
    const DriveHandle handle = m_handle;
    m_handle = kInvalidDrive;
    return handle;
}
