#pragma once

#include <string>

// Process-wide working values through which pages, dialogs and workers meet. Created empty when
// the process starts and never saved. Strings are UTF-8; every getter returns a copy.
namespace SharedSettings {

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

}  // namespace SharedSettings
