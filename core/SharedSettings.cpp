#include "core/SharedSettings.h"

#include <unistd.h>

#include <atomic>
#include <mutex>

namespace SharedSettings {
namespace {

// One lock for every string: they are rarely touched, and this way no reader can ever see a
// half-written value, whichever thread writes it.
std::mutex g_lock;
std::string g_currentSourcePath;
std::string g_currentRelativePath;
std::string g_recoveredRootFolder;
std::string g_lastOutputFolder;
std::atomic<bool> g_saveEnabled{false};
PagePair g_currentPage;
std::atomic<CUIRenderer*> g_pageHost{nullptr};
std::atomic<CHeaderView*> g_bannerView{nullptr};

std::string Read(const std::string& value) {
    std::lock_guard guard(g_lock);
    return value;
}

void Write(std::string& slot, std::string value) {
    std::lock_guard guard(g_lock);
    slot = std::move(value);
}

}  // namespace

std::string GetCurrentSourcePath() {
    return Read(g_currentSourcePath);
}
void SetCurrentSourcePath(std::string value) {
    Write(g_currentSourcePath, std::move(value));
}
std::string GetCurrentRelativePath() {
    return Read(g_currentRelativePath);
}
void SetCurrentRelativePath(std::string value) {
    Write(g_currentRelativePath, std::move(value));
}
std::string GetRecoveredRootFolder() {
    return Read(g_recoveredRootFolder);
}
void SetRecoveredRootFolder(std::string value) {
    Write(g_recoveredRootFolder, std::move(value));
}
std::string GetLastOutputFolder() {
    return Read(g_lastOutputFolder);
}
void SetLastOutputFolder(std::string value) {
    Write(g_lastOutputFolder, std::move(value));
}

bool GetSaveEnabled() {
    return g_saveEnabled.load();
}
void SetSaveEnabled(bool value) {
    g_saveEnabled.store(value);
}

PagePair GetCurrentPage() {
    std::lock_guard guard(g_lock);
    return g_currentPage;
}

void SetCurrentPage(PagePair value) {
    std::lock_guard guard(g_lock);
    g_currentPage = value;
}

CUIRenderer* GetPageHost() {
    return g_pageHost.load();
}
void SetPageHost(CUIRenderer* host) {
    g_pageHost.store(host);
}
CHeaderView* GetBannerView() {
    return g_bannerView.load();
}
void SetBannerView(CHeaderView* banner) {
    g_bannerView.store(banner);
}

}  // namespace SharedSettings

std::string ProgramDirectory() {
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0) {
        return "./";
    }
    path.resize(static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}
