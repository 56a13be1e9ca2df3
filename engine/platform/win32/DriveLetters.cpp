#include "engine/platform/DriveLetters.h"

#include <windows.h>

std::vector<std::string> DriveLetterRoots() {
    std::vector<std::string> roots;
    const DWORD letters = ::GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if ((letters & (DWORD{1} << i)) == 0) {
            continue;
        }
        const char letter = static_cast<char>('A' + i);
        const wchar_t root[] = {static_cast<wchar_t>(letter), L':', L'\\', L'\0'};
        // Network shares and optical discs hold no Thunderbird profile worth a whole-drive walk,
        // and an empty card reader would only answer "not ready".
        const UINT type = ::GetDriveTypeW(root);
        if (type == DRIVE_FIXED || type == DRIVE_REMOVABLE) {
            roots.push_back(std::string(1, letter) + ":/");
        }
    }
    return roots;
}
