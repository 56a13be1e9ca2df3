#include "engine/platform/Directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

EntryKind KindOfMode(mode_t mode) {
    return S_ISREG(mode) ? EntryKind::File : S_ISDIR(mode) ? EntryKind::Folder : EntryKind::Other;
}

}  // namespace

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept {
    if (this != &other) {
        if (m_native != kNone) {
            ::close(static_cast<int>(m_native));
        }
        m_native = other.Release();
    }
    return *this;
}

DirectoryHandle::~DirectoryHandle() {
    if (m_native != kNone) {
        ::close(static_cast<int>(m_native));
    }
}

DirectoryHandle::Native DirectoryHandle::Release() noexcept {
    const Native native = m_native;
    m_native = kNone;
    return native;
}

DirectoryHandle OpenDirectory(const std::string& path, LinkPolicy links) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC |
                                            (links == LinkPolicy::Follow ? 0 : O_NOFOLLOW));
    return fd < 0 ? DirectoryHandle() : DirectoryHandle(fd);
}

bool GetIdentity(const DirectoryHandle& folder, FileIdentity& identity) {
    struct stat st {};
    if (!folder.IsOpen() || ::fstat(static_cast<int>(folder.NativeHandle()), &st) != 0) {
        return false;
    }
    identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return true;
}

bool IdentityOfPath(const std::string& path, FileIdentity& identity) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return false;
    }
    identity = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    return true;
}

bool ReadDirectory(DirectoryHandle folder, std::vector<DirectoryEntry>& entries) {
    entries.clear();
    if (!folder.IsOpen()) {
        return false;
    }
    const int fd = static_cast<int>(folder.Release());
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return false;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        DirectoryEntry out{std::string(name)};
        unsigned char type = entry->d_type;
        struct stat st {};
        if (type == DT_UNKNOWN &&
            ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            type = S_ISLNK(st.st_mode)   ? DT_LNK
                   : S_ISREG(st.st_mode) ? DT_REG
                   : S_ISDIR(st.st_mode) ? DT_DIR
                                         : DT_UNKNOWN;
        }
        out.isLink = type == DT_LNK;
        if (out.isLink) {
            out.kind = ::fstatat(::dirfd(dir), entry->d_name, &st, 0) == 0 ? KindOfMode(st.st_mode)
                                                                           : EntryKind::Other;
        } else {
            out.kind = type == DT_REG   ? EntryKind::File
                       : type == DT_DIR ? EntryKind::Folder
                                        : EntryKind::Other;
        }
        entries.push_back(std::move(out));
    }
    ::closedir(dir);
    return true;
}

bool ListDirectory(const std::string& path, std::vector<DirectoryEntry>& entries) {
    entries.clear();
    DirectoryHandle folder = OpenDirectory(path, LinkPolicy::Follow);
    if (!folder.IsOpen()) {
        return false;
    }
    return ReadDirectory(std::move(folder), entries);
}

EntryKind KindOfPath(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? KindOfMode(st.st_mode) : EntryKind::Other;
}

bool PathExistsNoFollow(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}
