// Disks and disk images are read through The Sleuth Kit, kept in a module of its own: its
// libraries (image formats, and through them network and crypto libraries) take longer to load
// than most runs of the command line take in all, and only the disk road needs them.

#include <mutex>

#include "engine/disk/DiskSource.h"
#include "engine/platform/Modules.h"

namespace {

using OpenFunction = DiskSource* (*)(const std::string& name, std::string& error);

constexpr const char* kModule = "libmailvane_disk_tsk.so";

// The module's entry, loaded once; null with the reason when it cannot be.
OpenFunction LoadOpen(std::string& error) {
    static std::once_flag once;
    static OpenFunction open = nullptr;
    static std::string failure;
    std::call_once(once, [] {
        open = reinterpret_cast<OpenFunction>(
            ModuleSymbol(kModule, "MailvaneOpenTskDiskSource", failure));
    });
    if (open == nullptr) {
        error = "reading disks and disk images is not available: " + failure;
    }
    return open;
}

}  // namespace

std::unique_ptr<DiskSource> OpenDiskSource(const std::string& name, std::string& error) {
    const OpenFunction open = LoadOpen(error);
    if (open == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<DiskSource>(open(name, error));
}

bool DiskSupportAvailable() {
    std::string error;
    return LoadOpen(error) != nullptr;
}
