#include "engine/drives/CDriveScanEngine.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "engine/base/AlignedBuffer.h"
#include "gui/controls/MessageTarget.h"
#include "gui/controls/WindowMessages.h"
#include "engine/drives/DbxScanner.h"
#include "gui/drives/DriveRecoveryState.h"
#include "engine/drives/ReadFully.h"
#include "engine/platform/FilePrimitives.h"

namespace {

void StoreError(int* errorCode, int error) {
    if (errorCode != nullptr) {
        *errorCode = error != 0 ? error : EIO;
    }
}

int Percent(uint64_t offset, uint64_t driveSize) {
    __extension__ using Wide = unsigned __int128;  // offset * 100 never overflows here
    return static_cast<int>(static_cast<Wide>(offset) * 100 / driveSize);
}

}  // namespace

CDriveScanEngine::CDriveScanEngine() = default;

CDriveScanEngine::~CDriveScanEngine() = default;

void CDriveScanEngine::PrepareRun() {
    CFoundFileList& found = DriveRecoveryState::FoundFileList();
    found.Release();
    m_scanners.clear();
    found.ResetCount();
    m_scanners.push_back(std::make_unique<DbxScanner>());
}

bool CDriveScanEngine::Scan(MessageTarget* notifyWindow, const std::string& driveName,
                            int* errorCode) {
    PrepareRun();
    CDriveHandle drive(OpenDrive(driveName, OpenKind::Raw));
    if (!drive.IsValid()) {
        StoreError(errorCode, errno);
        return false;
    }
    CFileReader reader(drive.Get());
    return Scan(notifyWindow, reader, GetBytesPerSector(drive.Get()), errorCode);
}

bool CDriveScanEngine::Scan(MessageTarget* notifyWindow, ByteReader& drive, uint32_t bytesPerSector,
                            int* errorCode) {
    PrepareRun();
    const uint64_t driveSize = DriveRecoveryState::GetSelectedDriveSize();
    if (driveSize == 0 || bytesPerSector == 0) {
        return false;
    }
    DriveRecoveryState::FoundFileList().Start();
    CAlignedBuffer buffer(size_t{bytesPerSector} * ScanChunkSectors);
    if (!buffer.IsValid()) {
        StoreError(errorCode, ENOMEM);
        return false;
    }
    std::memset(buffer.data(), 0, buffer.size());
    return ScanSteps(notifyWindow, ScanDrive{drive, bytesPerSector}, driveSize, buffer.data(),
                     errorCode);
}

bool CDriveScanEngine::ScanSteps(MessageTarget* notifyWindow, const ScanDrive& drive,
                                 uint64_t driveSize, std::byte* buffer, int* errorCode) {
    const std::atomic<bool>& stop = DriveRecoveryState::ScanStopFlag();
    const auto stopRequested = [&stop] { return stop.load(std::memory_order_relaxed); };
    const uint64_t sectorBytes = drive.bytesPerSector;
    const size_t headerBytes = std::min<size_t>(SectorHeaderBytes, drive.bytesPerSector);
    // The header's last byte stays zero; so do the bytes a sector shorter than it lacks.
    std::array<std::byte, SectorHeaderBytes + 1> header{};
    uint64_t remaining = driveSize / sectorBytes;  // a partial last sector is never read
    uint64_t step = ScanChunkSectors;
    uint64_t offset = 0;
    bool result = true;
    while (remaining > 0 && !stopRequested()) {
        step = std::min(step, remaining);
        const size_t stepBytes = static_cast<size_t>(step * sectorBytes);
        errno = 0;
        const int64_t read = ReadFully(drive.reader, offset, std::span(buffer, stepBytes));
        if (read < 0) {
            if (result) {
                StoreError(errorCode, errno);
            }
            result = false;
            offset += stepBytes;
            remaining -= step;
            continue;
        }
        result = true;
        // A short read (the end of an image, a device smaller than the size asked for) leaves
        // the sectors it did not reach unexamined: their buffer bytes belong to an earlier step.
        const uint64_t sectorsRead = std::min(step, static_cast<uint64_t>(read) / sectorBytes);
        const std::byte* sector = buffer;
        for (uint64_t i = 0; i < sectorsRead; ++i, sector += sectorBytes) {
            if (headerBytes == SectorHeaderBytes) {
                std::memcpy(header.data(), sector, SectorHeaderBytes);  // a few moves, no call
            } else {
                std::memcpy(header.data(), sector, headerBytes);
            }
            ScanSector(notifyWindow, drive, offset + i * sectorBytes, header);
            if (stopRequested()) {
                break;
            }
        }
        if (notifyWindow != nullptr) {
            notifyWindow->Send(WM_APP_SCAN_PROGRESS,
                               static_cast<uintptr_t>(Percent(offset, driveSize)), 0);
        }
        offset += stepBytes;
        remaining -= step;
        if (stopRequested()) {
            break;
        }
    }
    return result;
}

void CDriveScanEngine::ScanSector(MessageTarget* notifyWindow, const ScanDrive& drive,
                                  uint64_t offset, SectorHeader header) {
    const std::atomic<bool>& stop = DriveRecoveryState::ScanStopFlag();
    for (const std::unique_ptr<CScanner>& scanner : m_scanners) {
        if (stop.load(std::memory_order_relaxed)) {
            return;
        }
        if (!scanner->IsSignature(header)) {
            continue;
        }
        CFoundFileList& found = DriveRecoveryState::FoundFileList();
        FoundFile* current = found.Current();
        current->offset = offset;
        if (scanner->Validate(drive, offset)) {
            current->length = scanner->GetLength(drive, offset);
            FoundFile* hit = found.Commit();
            if (notifyWindow != nullptr) {
                notifyWindow->Send(WM_APP_FILE_FOUND,
                                   reinterpret_cast<uintptr_t>(found.CountAddress()),
                                   reinterpret_cast<intptr_t>(hit));
            }
            return;  // no further scanner is asked about this sector
        }
    }
}
