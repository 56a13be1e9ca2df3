#include "engine/platform/OutputFiles.h"

#include <cerrno>
#include <vector>

#include "engine/platform/win32/Wide.h"

// Folders and files take the ACL they inherit from where they are made; an owner-only ACL is
// not set here yet.

bool MakeFolder(const std::string& path, FolderAccess /*access*/) {
    if (!::CreateDirectoryW(win32::WidePath(path).c_str(), nullptr)) {
        win32::SetErrnoFromLast();
        return false;
    }
    return true;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails when to exists.
    if (!::MoveFileExW(win32::WidePath(from).c_str(), win32::WidePath(to).c_str(), 0)) {
        win32::SetErrnoFromLast();
        return false;
    }
    return true;
}

OutputFile::~OutputFile() {
    Close();
}

bool OutputFile::Create(const std::string& path, CreateMode mode) {
    Close();
    // CREATE_NEW fails on any existing name, a link included, and so never writes through one.
    HANDLE handle = ::CreateFileW(
        win32::WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
        mode == CreateMode::New ? CREATE_NEW : CREATE_ALWAYS,
        FILE_ATTRIBUTE_NORMAL | (mode == CreateMode::New ? FILE_FLAG_OPEN_REPARSE_POINT : 0),
        nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        win32::SetErrnoFromLast();
        return false;
    }
    m_native = reinterpret_cast<std::intptr_t>(handle);
    return true;
}

bool OutputFile::Write(const std::byte* data, size_t size) {
    if (m_native == kNone) {
        return false;
    }
    while (size > 0) {
        const DWORD chunk = size > (1U << 30) ? (1U << 30) : static_cast<DWORD>(size);
        DWORD n = 0;
        if (!::WriteFile(reinterpret_cast<HANDLE>(m_native), data, chunk, &n, nullptr) || n == 0) {
            win32::SetErrnoFromLast();
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool OutputFile::Close() {
    if (m_native == kNone) {
        return true;
    }
    const bool ok = ::CloseHandle(reinterpret_cast<HANDLE>(m_native)) != 0;
    m_native = kNone;
    return ok;
}

int64_t OutputFile::CopyFrom(const FileHandle& /*source*/, uint64_t /*offset*/, size_t /*size*/) {
    // Windows has no kernel copy between two open handles at an offset; the caller reads and
    // writes.
    return -1;
}
