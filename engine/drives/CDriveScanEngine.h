#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/ByteReader.h"
#include "engine/drives/CScanner.h"

class MessageTarget;

// Sectors read per step of the scan, into one buffer reused for the whole scan.
inline constexpr uint32_t ScanChunkSectors = 1024;

// Reads a whole drive sector by sector and asks its scanners, at the start of every sector,
// whether a known file begins there (so far one scanner: DbxScanner).
//
// Calling order: the drive page has set SelectedDriveName and SelectedDriveSize, and the
// found-files page has cleared ScanStopRequested (DriveRecoveryState); the scan thread
// constructs an engine, calls Scan once and destroys the engine. Scan fills the found-file
// list of the drive-recovery state, which outlives the engine, and sends to the notify window,
// synchronously from the scan thread:
//   WM_APP_FILE_FOUND    wParam: const uint64_t* (the found count), lParam: FoundFile* (the hit)
//   WM_APP_SCAN_PROGRESS wParam: percent of the drive read before the current step, lParam: 0
// The drive is opened read-only and never written.
class CDriveScanEngine {
public:
    CDriveScanEngine();
    CDriveScanEngine(const CDriveScanEngine&) = delete;
    CDriveScanEngine& operator=(const CDriveScanEngine&) = delete;
    ~CDriveScanEngine();

    // Scans the first SelectedDriveSize bytes of the device or image file driveName (opened
    // with OpenDrive in raw form). notifyWindow may be null; errorCode may be null.
    //
    // False when the scan could not start (the drive cannot be opened or its buffer allocated:
    // errno stored through errorCode; a size or sector size of 0: errorCode untouched) or when
    // the read of the last step failed. A failed read skips that step (no progress for it);
    // errorCode then holds the first failure of the last run of failed reads. True when the
    // last read succeeded (a stop keeps the outcome of the last read) or when nothing was read
    // (a drive smaller than one sector, a stop before the first step). Sectors that a short
    // read did not reach are not examined. A hit does not skip the sectors of its file.
    bool Scan(MessageTarget* notifyWindow, const std::string& driveName, int* errorCode);
    // The same over an open device: tests inject readers here.
    bool Scan(MessageTarget* notifyWindow, ByteReader& drive, uint32_t bytesPerSector,
              int* errorCode);

private:
    void PrepareRun();
    bool ScanSteps(MessageTarget* notifyWindow, const ScanDrive& drive, uint64_t driveSize,
                   std::byte* buffer, int* errorCode);
    void ScanSector(MessageTarget* notifyWindow, const ScanDrive& drive, uint64_t offset,
                    SectorHeader header);

    std::vector<std::unique_ptr<CScanner>> m_scanners;
};
