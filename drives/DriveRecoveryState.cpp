#include "drives/DriveRecoveryState.h"

#include <atomic>
#include <mutex>

namespace DriveRecoveryState {
namespace {

// The strings are written on the GUI thread and read on the scan thread.
std::mutex g_lock;
std::string g_selectedDriveName;
std::string g_selectedDriveLabel;
std::atomic<uint64_t> g_selectedDriveSize{0};
// Only ends the scan loop early, so relaxed ordering is enough.
std::atomic<bool> g_scanStopRequested{false};
std::atomic<uint64_t> g_selectedFoundSize{0};
CFoundFileList g_foundFileList;

std::string Read(const std::string& value) {
    std::lock_guard guard(g_lock);
    return value;
}

void Write(std::string& slot, std::string value) {
    std::lock_guard guard(g_lock);
    slot = std::move(value);
}

}  // namespace

std::string GetSelectedDriveName() {
    return Read(g_selectedDriveName);
}
void SetSelectedDriveName(std::string value) {
    Write(g_selectedDriveName, std::move(value));
}
std::string GetSelectedDriveLabel() {
    return Read(g_selectedDriveLabel);
}
void SetSelectedDriveLabel(std::string value) {
    Write(g_selectedDriveLabel, std::move(value));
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
