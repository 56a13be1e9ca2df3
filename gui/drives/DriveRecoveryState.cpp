#include "gui/drives/DriveRecoveryState.h"

#include <atomic>

#include "gui/shell/GuardedValue.h"

namespace DriveRecoveryState {
namespace {

// The strings are written on the GUI thread and read on the scan thread.
CGuardedValue<std::string> g_selectedDriveName;
CGuardedValue<std::string> g_selectedDriveLabel;
std::atomic<uint64_t> g_selectedDriveSize{0};
// Only ends the scan loop early, so relaxed ordering is enough.
std::atomic<bool> g_scanStopRequested{false};
std::atomic<uint64_t> g_selectedFoundSize{0};
CFoundFileList g_foundFileList;

}  // namespace

std::string GetSelectedDriveName() {
    return g_selectedDriveName.Get();
}
void SetSelectedDriveName(std::string value) {
    g_selectedDriveName.Set(std::move(value));
}
std::string GetSelectedDriveLabel() {
    return g_selectedDriveLabel.Get();
}
void SetSelectedDriveLabel(std::string value) {
    g_selectedDriveLabel.Set(std::move(value));
}
uint64_t GetSelectedDriveSize() {
    return g_selectedDriveSize.load();
}
void SetSelectedDriveSize(uint64_t value) {
    g_selectedDriveSize.store(value);
}

bool GetScanStopRequested() {
    return g_scanStopRequested.load(std::memory_order_relaxed);
}
void SetScanStopRequested(bool value) {
    g_scanStopRequested.store(value, std::memory_order_relaxed);
}
const std::atomic<bool>& ScanStopFlag() {
    return g_scanStopRequested;
}

uint64_t GetSelectedFoundSize() {
    return g_selectedFoundSize.load();
}
void SetSelectedFoundSize(uint64_t value) {
    g_selectedFoundSize.store(value);
}

CFoundFileList& FoundFileList() {
    return g_foundFileList;
}
uint64_t GetFoundFileCount() {
    return g_foundFileList.Count();
}

}  // namespace DriveRecoveryState
