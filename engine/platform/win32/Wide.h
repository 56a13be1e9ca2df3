#pragma once

// UTF-8 <-> UTF-16 for the Win32 calls, and the errno a Win32 error stands for. Only files of
// platform/win32 include this header.

#include <windows.h>

#include <cerrno>
#include <string>

namespace win32 {

inline std::wstring Widen(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) {
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(),
                              n);
    }
    return out;
}

inline std::string Narrow(const wchar_t* text, size_t size) {
    if (size == 0) {
        return {};
    }
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), nullptr, 0,
                                        nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) {
        ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(size), out.data(), n, nullptr,
                              nullptr);
    }
    return out;
}

inline std::string Narrow(const std::wstring& text) {
    return Narrow(text.data(), text.size());
}

// A wide path for CreateFileW and friends: "/" becomes "\", and a long absolute path gets the
// "\\?\" prefix that lifts the 260-character limit. Device names ("\\.\C:") pass unchanged.
inline std::wstring WidePath(const std::string& path) {
    std::wstring wide = Widen(path);
    for (wchar_t& c : wide) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    const bool drive = wide.size() >= 3 && wide[1] == L':' && wide[2] == L'\\';
    if (wide.size() >= MAX_PATH - 12 && drive) {
        wide = L"\\\\?\\" + wide;
    }
    return wide;
}

// Sets errno from a Win32 error so that callers written for errno keep working.
inline void SetErrnoFrom(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
        case ERROR_INVALID_DRIVE:
            errno = ENOENT;
            break;
        case ERROR_ACCESS_DENIED:
            errno = EACCES;
            break;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            errno = EBUSY;
            break;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            errno = EEXIST;
            break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            errno = ENOSPC;
            break;
        case ERROR_DIRECTORY:
            errno = ENOTDIR;
            break;
        default:
            errno = EIO;
            break;
    }
}

inline void SetErrnoFromLast() {
    SetErrnoFrom(::GetLastError());
}

}  // namespace win32
