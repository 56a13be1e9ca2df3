#include "engine/platform/Paths.h"

#include <shlobj.h>

#include "engine/platform/win32/Wide.h"

namespace {

std::string Slashes(std::string path) {
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    return path;
}

}  // namespace

std::string ProgramDirectory() {
    std::wstring path(32768, L'\0');
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0 || n >= path.size()) {
        return "./";
    }
    const std::string utf8 = Slashes(win32::Narrow(path.data(), n));
    const size_t slash = utf8.rfind('/');
    return slash == std::string::npos ? std::string("./") : utf8.substr(0, slash + 1);
}

std::string HomeFolder() {
    PWSTR known = nullptr;
    std::string home;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &known)) && known) {
        home = Slashes(win32::Narrow(known, wcslen(known)));
    }
    ::CoTaskMemFree(known);
    if (!home.empty()) {
        return home;
    }
    if (const wchar_t* profile = ::_wgetenv(L"USERPROFILE"); profile && *profile) {
        return Slashes(win32::Narrow(profile, wcslen(profile)));
    }
    return {};
}
