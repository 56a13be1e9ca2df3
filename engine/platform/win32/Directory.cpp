#include "engine/platform/Directory.h"

#include <cerrno>

#include "engine/platform/win32/Wide.h"

namespace {

HANDLE H(const DirectoryHandle& folder) {
    return reinterpret_cast<HANDLE>(folder.NativeHandle());
}

EntryKind KindOfAttributes(DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return EntryKind::Folder;
    }
    return (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? EntryKind::Other : EntryKind::File;
}

}  // namespace

DirectoryHandle& DirectoryHandle::operator=(DirectoryHandle&& other) noexcept {
    if (this != &other) {
        if (m_native != kNone) {
            ::CloseHandle(reinterpret_cast<HANDLE>(m_native));
        }
        m_native = other.Release();
    }
    return *this;
}

DirectoryHandle::~DirectoryHandle() {
    if (m_native != kNone) {
        ::CloseHandle(reinterpret_cast<HANDLE>(m_native));
    }
}

DirectoryHandle::Native DirectoryHandle::Release() noexcept {
    const Native native = m_native;
    m_native = kNone;
    return native;
}

DirectoryHandle OpenDirectory(const std::string& path, LinkPolicy links) {
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS |
                        (links == LinkPolicy::NoFollow ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    HANDLE handle = ::CreateFileW(win32::WidePath(path).c_str(), FILE_LIST_DIRECTORY,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        win32::SetErrnoFromLast();
        return {};
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (links == LinkPolicy::NoFollow &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)) {
        const bool link = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        ::CloseHandle(handle);
        errno = link ? ELOOP : ENOTDIR;
        return {};
    }
    return DirectoryHandle(reinterpret_cast<DirectoryHandle::Native>(handle));
}

bool GetIdentity(const DirectoryHandle& folder, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!folder.IsOpen() || !::GetFileInformationByHandle(H(folder), &info)) {
        return false;
    }
    identity = {info.dwVolumeSerialNumber,
                (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return true;
}

bool IdentityOfPath(const std::string& path, FileIdentity& identity) {
    // Attributes only, shared every way: asking who a file is never disturbs its users.
    HANDLE handle = ::CreateFileW(win32::WidePath(path).c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        win32::SetErrnoFromLast();
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = ::GetFileInformationByHandle(handle, &info) != 0;
    if (!ok) {
        win32::SetErrnoFromLast();
    }
    ::CloseHandle(handle);
    if (ok) {
        identity = {info.dwVolumeSerialNumber,
                    (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    }
    return ok;
}

bool ReadDirectory(DirectoryHandle folder, std::vector<DirectoryEntry>& entries) {
    entries.clear();
    if (!folder.IsOpen()) {
        return false;
    }
    // The folder's own path, so that FindFirstFileExW lists the very folder that was opened.
    std::wstring path(32768, L'\0');
    const DWORD n =
        ::GetFinalPathNameByHandleW(H(folder), path.data(), static_cast<DWORD>(path.size()), 0);
    if (n == 0 || n >= path.size()) {
        win32::SetErrnoFromLast();
        return false;
    }
    path.resize(n);
    if (!path.empty() && path.back() != L'\\') {
        path += L'\\';
    }
    path += L'*';
    WIN32_FIND_DATAW found{};
    HANDLE find = ::FindFirstFileExW(path.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) {
            return true;
        }
        win32::SetErrnoFrom(error);
        return false;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        DirectoryEntry out{win32::Narrow(name)};
        // A reparse point (junction, symbolic link) is reported as a link; its kind is what
        // the link says it points to.
        out.isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        out.kind = KindOfAttributes(found.dwFileAttributes);
        entries.push_back(std::move(out));
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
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
    const DWORD attributes = ::GetFileAttributesW(win32::WidePath(path).c_str());
    return attributes == INVALID_FILE_ATTRIBUTES ? EntryKind::Other : KindOfAttributes(attributes);
}

bool PathExistsNoFollow(const std::string& path) {
    return ::GetFileAttributesW(win32::WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}
