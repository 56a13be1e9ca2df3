#include "engine/platform/FileIo.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

// Last sector size a device answered; survives from one drive to the next.
std::atomic<uint16_t> g_driveGeometryCache{0};

int Fd(const FileHandle& file) {
    return static_cast<int>(file.NativeHandle());
}

std::string RawPath(const std::string& name) {
    // A bare device name ("sda", "sdb1") lives under /dev; anything with a slash is a path.
    return name.find('/') == std::string::npos ? "/dev/" + name : name;
}

// Repeats readSome(done) until size bytes are in, the end is reached or an error other than
// EINTR occurs; an error after some bytes still answers those bytes.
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

// A regular file whose size is the count of its bytes. Files of /proc and /sys say 0 and yet
// hold text: read as a mailbox they would be taken for an empty one.
bool IsPlainFile(int fd, const struct stat& st) {
    if (!S_ISREG(st.st_mode)) {
        return false;
    }
    if (st.st_size != 0) {
        return true;
    }
    char probe = 0;
    return ::pread(fd, &probe, 1, 0) <= 0;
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
        ::close(static_cast<int>(m_native));  // also drops the flock of an exclusive open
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
    const std::string path = kind == OpenKind::Raw ? RawPath(name) : name;
    // O_NONBLOCK: a FIFO given as a mailbox or image would otherwise hold the open until some
    // writer appears; reads of files and block devices ignore the flag.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return {};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        errno = error;
        return {};
    }
    if (kind == OpenKind::Exclusive && !IsPlainFile(fd, st)) {
        ::close(fd);
        errno = kNotRegularFileError;
        return {};
    }
    // flock, not fcntl locks: a flock belongs to the open file, so even a second open in this
    // process is refused, as a share mode of none refuses it on Windows.
    if (kind == OpenKind::Exclusive && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        errno = error;
        return {};
    }
    return FileHandle(fd);
}

bool SeekFile(const FileHandle& file, uint64_t offset) {
    if (offset > static_cast<uint64_t>(INT64_MAX)) {
        return false;
    }
    return ::lseek(Fd(file), static_cast<off_t>(offset), SEEK_SET) != static_cast<off_t>(-1);
}

uint64_t FileSize(const FileHandle& file) {
    struct stat st {};
    if (::fstat(Fd(file), &st) != 0) {
        return 0;
    }
    if (S_ISBLK(st.st_mode)) {
        uint64_t bytes = 0;
        return ::ioctl(Fd(file), BLKGETSIZE64, &bytes) == 0 ? bytes : 0;
    }
    return st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

uint16_t SectorSize(const FileHandle& file) {
    struct stat st {};
    if (::fstat(Fd(file), &st) == 0) {
        if (S_ISBLK(st.st_mode)) {
            int sectorSize = 0;
            if (::ioctl(Fd(file), BLKSSZGET, &sectorSize) == 0 && sectorSize > 0) {
                g_driveGeometryCache = static_cast<uint16_t>(sectorSize & 0xFFFF);
            }
        } else if (S_ISREG(st.st_mode)) {
            g_driveGeometryCache = 512;
        }
    }
    return g_driveGeometryCache;
}

int64_t ReadFileAt(const FileHandle& file, uint64_t offset, void* buffer, size_t size) {
    auto* out = static_cast<char*>(buffer);
    const int fd = Fd(file);
    return ReadFully(size, [&](size_t done) {
        return ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
    });
}

int64_t ReadFileNext(const FileHandle& file, void* buffer, size_t size) {
    auto* out = static_cast<char*>(buffer);
    const int fd = Fd(file);
    return ReadFully(size, [&](size_t done) { return ::read(fd, out + done, size - done); });
}

SameFile CompareFiles(const FileHandle& file, const std::string& path) {
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? SameFile::No : SameFile::Unknown;
    }
    struct stat open {};
    if (!file.IsOpen() || ::fstat(Fd(file), &open) != 0) {
        return SameFile::Unknown;
    }
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino ? SameFile::Yes
                                                                      : SameFile::No;
}
