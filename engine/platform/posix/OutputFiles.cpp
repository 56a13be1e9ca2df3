#include "engine/platform/OutputFiles.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool MakeFolder(const std::string& path, FolderAccess access) {
    return ::mkdir(path.c_str(), access == FolderAccess::OwnerOnly ? 0700 : 0755) == 0;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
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
