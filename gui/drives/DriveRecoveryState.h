#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/drives/CFoundFileList.h"

// Process-wide values of the drive-recovery road, through which the drive page, the
// found-files page and the scan engine meet. Created empty when the process starts and never
// saved. Strings are UTF-8; every getter returns a copy.
namespace DriveRecoveryState {

// The chosen drive, written by the drive page when the user selects a drive row: the device
// the scan opens (a DriveListEntry's name), the row's text shown on the found-files page, and
// the number of bytes to scan (also the base of the percentages).
std::string GetSelectedDriveName();
void SetSelectedDriveName(std::string value);
std::string GetSelectedDriveLabel();
void SetSelectedDriveLabel(std::string value);
uint64_t GetSelectedDriveSize();
void SetSelectedDriveSize(uint64_t value);

// Set by the found-files page (false when the page is created, true on a confirmed stop);
// polled by a running scan from its own thread.
bool GetScanStopRequested();
void SetScanStopRequested(bool value);
// The flag itself, for a scan loop that polls it at every sector (relaxed loads suffice: it
// only ends the loop early).
const std::atomic<bool>& ScanStopFlag();

// Sum of the lengths of the ticked hits; the found-files page's own running total.
uint64_t GetSelectedFoundSize();
void SetSelectedFoundSize(uint64_t value);

// The hits of the last scan and their count (see CFoundFileList for who may touch it when).
CFoundFileList& FoundFileList();
uint64_t GetFoundFileCount();

}  // namespace DriveRecoveryState
