#include "engine/platform/OutputFiles.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

bool MakeFolder(const std::string& path, FolderAccess access) {
    return ::mkdir(path.c_str(), access == FolderAccess::OwnerOnly ? 0700 : 0755) == 0;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

OutputFolder::OutputFolder(OutputFolder&& other) noexcept
    : m_native(other.m_native), m_path(std::move(other.m_path)) {
    other.m_native = kNone;
}

OutputFolder& OutputFolder::operator=(OutputFolder&& other) noexcept {
    if (this != &other) {
        Close();
        m_native = other.m_native;
        m_path = std::move(other.m_path);
        other.m_native = kNone;
    }
    return *this;
}

OutputFolder::~OutputFolder() {
    Close();
}

void OutputFolder::Close() {
    if (m_native != kNone) {
        ::close(static_cast<int>(m_native));
        m_native = kNone;
    }
}

namespace {

constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string JoinPath(const std::string& parent, const std::string& name) {
    return parent.empty() || parent.back() == '/' ? parent + name : parent + '/' + name;
}

}  // namespace

bool OutputFolder::Open(const std::string& path) {
    Close();
    const int fd = ::open(path.c_str(), kFolderOpenFlags);
    if (fd < 0) {
        return false;
    }
    m_native = fd;
    m_path = path;
    return true;
}

bool OutputFolder::MakeNew(const OutputFolder& parent, const std::string& name,
                           FolderAccess access) {
    Close();
    const int dir = static_cast<int>(parent.m_native);
    if (::mkdirat(dir, name.c_str(), access == FolderAccess::OwnerOnly ? 0700 : 0755) != 0) {
        return false;
    }
    const int fd = ::openat(dir, name.c_str(), kFolderOpenFlags);
    if (fd < 0) {
        return false;
    }
    m_native = fd;
    m_path = JoinPath(parent.m_path, name);
    return true;
}

bool OutputFolder::OpenOrMake(const OutputFolder& parent, const std::string& name,
                              FolderAccess access) {
    if (MakeNew(parent, name, access)) {
        return true;
    }
    if (errno != EEXIST) {
        return false;
    }
    const int fd = ::openat(static_cast<int>(parent.m_native), name.c_str(), kFolderOpenFlags);
    if (fd < 0) {
        return false;
    }
    m_native = fd;
    m_path = JoinPath(parent.m_path, name);
    return true;
}

bool OutputFolder::RenameNoReplace(const std::string& from, const std::string& to) const {
    const int dir = static_cast<int>(m_native);
    return ::renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0;
}

bool OutputFolder::Sync() const {
    if (::fsync(static_cast<int>(m_native)) == 0) {
        return true;
    }
    // Some file systems cannot flush a folder and keep its entries by other means.
    return errno == EINVAL || errno == ENOTSUP || errno == EROFS;
}

bool OutputFolder::SyncFileSystem() const {
    return ::syncfs(static_cast<int>(m_native)) == 0;
}

bool OutputFolder::CanSyncFileSystem() {
    return true;
}

bool OutputFolder::IdentityOf(const std::string& name, FileIdentity& identity) const {
    struct stat info {};
    if (::fstatat(static_cast<int>(m_native), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    return true;
}

bool OutputFolder::IsPrivateToUser() const {
    struct stat info {};
    return ::fstat(static_cast<int>(m_native), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0700;
}

bool OutputFolder::RemoveIfEmpty() {
    struct stat open {};
    struct stat named {};
    if (m_native == kNone || ::fstat(static_cast<int>(m_native), &open) != 0 ||
        ::lstat(m_path.c_str(), &named) != 0 || open.st_dev != named.st_dev ||
        open.st_ino != named.st_ino) {
        return false;
    }
    // rmdir refuses a folder that holds anything.
    if (::rmdir(m_path.c_str()) != 0) {
        return false;
    }
    Close();
    return true;
}

bool IsFolderSharedWithOthers(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return false;
    }
    const bool othersWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return othersWrite && (info.st_mode & S_ISVTX) == 0 && info.st_uid != ::geteuid();
}

bool FreeSpaceAt(const std::string& path, uint64_t& freeBytes) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) {
        return false;
    }
    freeBytes = static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
    return true;
}

uint64_t RegularFileSizeAt(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return 0;
    }
    return static_cast<uint64_t>(info.st_size);
}

bool IsWritableFolder(const std::string& path) {
    return ::access(path.c_str(), W_OK | X_OK) == 0;
}

OutputFile::~OutputFile() {
    Close();
}

bool OutputFile::Create(const std::string& path, CreateMode mode) {
    Close();
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY |
                      (mode == CreateMode::New ? O_EXCL | O_NOFOLLOW : O_TRUNC);
    const int fd = ::open(path.c_str(), flags, 0644);
    m_native = fd;
    return fd >= 0;
}

bool OutputFile::CreateIn(const OutputFolder& folder, const std::string& name) {
    Close();
    const int fd = ::openat(static_cast<int>(folder.NativeHandle()), name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
    m_native = fd;
    return fd >= 0;
}

bool OutputFile::CreateUnnamedIn(const OutputFolder& folder) {
    Close();
#ifdef O_TMPFILE
    const int fd = ::openat(static_cast<int>(folder.NativeHandle()), ".",
                            O_TMPFILE | O_WRONLY | O_CLOEXEC | O_NOCTTY, 0644);
    m_native = fd;
    return fd >= 0;
#else
    (void)folder;
    errno = EOPNOTSUPP;
    return false;
#endif
}

size_t OutputFile::UnnamedFilesToHold() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return 256;
    }
    return static_cast<size_t>(std::clamp<rlim_t>(limit.rlim_cur / 4, 1, 256));
}

bool OutputFile::NameIn(const OutputFolder& folder, const std::string& name) {
    if (m_native == kNone) {
        errno = EBADF;
        return false;
    }
    const int fd = static_cast<int>(m_native);
    const int dir = static_cast<int>(folder.NativeHandle());
#ifdef AT_EMPTY_PATH
    // Straight from the descriptor where the system allows it (older kernels ask a capability)...
    if (::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0) {
        return true;
    }
    if (errno != EPERM && errno != ENOENT && errno != EINVAL) {
        return false;  // EEXIST, ENOSPC, ...: the same answer the other way
    }
#endif
    // ...else through the process's own view of its descriptor, which every user may follow.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool OutputFile::Write(const std::byte* data, size_t size) {
    if (m_native == kNone) {
        return false;
    }
    const int fd = static_cast<int>(m_native);
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;  // ENOSPC, EIO, ...
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool OutputFile::Sync() {
    if (m_native == kNone) {
        errno = EBADF;
        return false;
    }
    int result = 0;
    do {
        result = ::fdatasync(static_cast<int>(m_native));
    } while (result != 0 && errno == EINTR);
    return result == 0 || errno == EINVAL;  // EINVAL: a special file that keeps nothing
}

bool OutputFile::Identity(FileIdentity& identity) const {
    struct stat info {};
    if (m_native == kNone || ::fstat(static_cast<int>(m_native), &info) != 0) {
        return false;
    }
    identity = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    return true;
}

bool OutputFile::Close() {
    if (m_native == kNone) {
        return true;
    }
    // A delayed write error (a network file system, a full quota) shows up here.
    const bool ok = ::close(static_cast<int>(m_native)) == 0;
    m_native = kNone;
    return ok;
}

int64_t OutputFile::CopyFrom(const FileHandle& source, uint64_t offset, size_t size) {
    if (m_native == kNone || !source.IsOpen() || offset > static_cast<uint64_t>(INT64_MAX)) {
        return -1;
    }
    // sendfile copies page-cache pages straight into the new file: one copy fewer than a read
    // and a write, which is what keeps the export near a single pass over the mailbox.
    auto position = static_cast<off_t>(offset);
    ssize_t n = 0;
    do {
        n = ::sendfile(static_cast<int>(m_native), static_cast<int>(source.NativeHandle()),
                       &position, size);
    } while (n < 0 && errno == EINTR);
    return n;
}
