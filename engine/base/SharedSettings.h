#pragma once

#include <string>

class PageHost;
class BannerView;

// Process-wide working values through which pages, dialogs and workers meet. Created empty when
// the process starts and never saved. Strings are UTF-8; every getter returns a copy.
namespace SharedSettings {

struct PagePair {
    int group = 0;
    int number = 0;
    friend bool operator==(const PagePair&, const PagePair&) = default;
};

std::string GetCurrentSourcePath();
void SetCurrentSourcePath(std::string value);
std::string GetCurrentRelativePath();
void SetCurrentRelativePath(std::string value);
std::string GetRecoveredRootFolder();
void SetRecoveredRootFolder(std::string value);
// Written by the saving thread while the GUI thread reads it for the menu's enable rules.
std::string GetLastOutputFolder();
void SetLastOutputFolder(std::string value);

bool GetSaveEnabled();
void SetSaveEnabled(bool value);
// (0, 0) before the first page and while the page host switches pages.
PagePair GetCurrentPage();
void SetCurrentPage(PagePair value);

PageHost* GetPageHost();
void SetPageHost(PageHost* host);
BannerView* GetBannerView();
void SetBannerView(BannerView* banner);

}  // namespace SharedSettings

// The folder holding the running program, ending with the path separator.
std::string ProgramDirectory();
