#include "gui/shell/SharedSettings.h"

#include <atomic>

#include "gui/shell/GuardedValue.h"

namespace SharedSettings {
namespace {

// Guarded so that no reader ever sees a half-written value, whichever thread writes it.
CGuardedValue<std::string> g_currentSourcePath;
CGuardedValue<std::string> g_currentRelativePath;
CGuardedValue<std::string> g_recoveredRootFolder;
CGuardedValue<std::string> g_lastOutputFolder;
std::atomic<bool> g_saveEnabled{false};

}  // namespace

std::string GetCurrentSourcePath() {
    return g_currentSourcePath.Get();
}
void SetCurrentSourcePath(std::string value) {
    g_currentSourcePath.Set(std::move(value));
}
std::string GetCurrentRelativePath() {
    return g_currentRelativePath.Get();
}
void SetCurrentRelativePath(std::string value) {
    g_currentRelativePath.Set(std::move(value));
}
std::string GetRecoveredRootFolder() {
    return g_recoveredRootFolder.Get();
}
void SetRecoveredRootFolder(std::string value) {
    g_recoveredRootFolder.Set(std::move(value));
}
std::string GetLastOutputFolder() {
    return g_lastOutputFolder.Get();
}
void SetLastOutputFolder(std::string value) {
    g_lastOutputFolder.Set(std::move(value));
}

bool GetSaveEnabled() {
    return g_saveEnabled.load();
}
void SetSaveEnabled(bool value) {
    g_saveEnabled.store(value);
}

}  // namespace SharedSettings
