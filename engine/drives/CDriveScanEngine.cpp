#include "engine/drives/CDriveScanEngine.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <span>

#include "engine/base/AlignedBuffer.h"
#include "engine/base/ProgressPercent.h"
#include "engine/base/ReadFully.h"
#include "engine/drives/DbxScanner.h"
#include "engine/platform/FileIo.h"

namespace {

void StoreError(int* errorCode, int error) {
    if (errorCode != nullptr) {
        *errorCode = error != 0 ? error : EIO;
    }
}

}  // namespace

CDriveScanEngine::CDriveScanEngine() = default;

CDriveScanEngine::~CDriveScanEngine() = default;

void CDriveScanEngine::PrepareRun(CFoundFileList& found) {
    m_found = &found;
    found.Release();
    m_scanners.clear();
    found.ResetCount();
    m_scanners.push_back(std::make_unique<DbxScanner>());
    m_leads.clear();
    for (const std::unique_ptr<CScanner>& scanner : m_scanners) {
        std::array<std::byte, 4> lead{};
        if (!scanner->LeadingBytes(lead)) {
            m_leads.clear();
            m_everySector = true;
            return;
        }
        m_leads.push_back(lead);
    }
    m_everySector = false;
}

bool CDriveScanEngine::MayBegin(const std::byte* sector, size_t headerBytes) const {
    if (m_everySector || headerBytes < 4) {
        return true;
    }
    for (const std::array<std::byte, 4>& lead : m_leads) {
        if (std::memcmp(sector, lead.data(), lead.size()) == 0) {
            return true;
        }
    }
    return false;
}

bool CDriveScanEngine::Scan(const ScanRequest& request, CFoundFileList& found, ScanSink* sink,
                            int* errorCode) {
    PrepareRun(found);
    FileHandle drive = OpenFile(request.driveName, OpenKind::Raw);
    if (!drive.IsOpen()) {
        StoreError(errorCode, errno);
        return false;
    }
    CFileReader reader(drive);
    return Scan(reader, SectorSize(drive), request.size, found, sink, errorCode);
}

bool CDriveScanEngine::Scan(ByteReader& drive, uint32_t bytesPerSector, uint64_t driveSize,
                            CFoundFileList& found, ScanSink* sink, int* errorCode) {
    PrepareRun(found);
    m_sink = sink;
    if (driveSize == 0 || bytesPerSector == 0) {
        return false;
    }
    found.Start();
    CAlignedBuffer buffer(size_t{bytesPerSector} * ScanChunkSectors);
    if (!buffer.IsValid()) {
        StoreError(errorCode, ENOMEM);
        return false;
    }
    std::memset(buffer.data(), 0, buffer.size());
    return ScanSteps(ScanDrive{drive, bytesPerSector}, driveSize, buffer.data(), errorCode);
}

bool CDriveScanEngine::ScanSteps(const ScanDrive& drive, uint64_t driveSize, std::byte* buffer,
                                 int* errorCode) {
    const uint64_t sectorBytes = drive.bytesPerSector;
    const size_t headerBytes = std::min<size_t>(SectorHeaderBytes, drive.bytesPerSector);
    // The header's last byte stays zero; so do the bytes a sector shorter than it lacks.
    std::array<std::byte, SectorHeaderBytes + 1> header{};
    uint64_t remaining = driveSize / sectorBytes;  // a partial last sector is never read
    uint64_t step = ScanChunkSectors;
    uint64_t offset = 0;
    bool result = true;
    std::array<bool, ScanChunkSectors> sectorReadable{};  // of the current step
    while (remaining > 0 && !StopRequested()) {
        step = std::min(step, remaining);
        const size_t stepBytes = static_cast<size_t>(step * sectorBytes);
        errno = 0;
        int64_t read = ReadFully(drive.reader, offset, std::span(buffer, stepBytes));
        if (read < 0) {
            // Only the sectors that fail again are lost: the readable ones of the step are
            // scanned like any other.
            const int error = errno;
            if (result) {
                StoreError(errorCode, error);
            }
            read = RetrySectors(drive, offset, std::span(buffer, stepBytes),
                                std::span(sectorReadable));
            result = false;
        } else {
            result = true;
            sectorReadable.fill(true);
        }
        // A short read (the end of an image, a device smaller than the size asked for) leaves
        // the sectors it did not reach unexamined: their buffer bytes belong to an earlier step.
        const uint64_t sectorsRead = std::min(step, static_cast<uint64_t>(read) / sectorBytes);
        const std::byte* sector = buffer;
        for (uint64_t i = 0; i < sectorsRead; ++i, sector += sectorBytes) {
            if (!sectorReadable[static_cast<size_t>(i)] || !MayBegin(sector, headerBytes)) {
                continue;
            }
            if (headerBytes == SectorHeaderBytes) {
                std::memcpy(header.data(), sector, SectorHeaderBytes);  // a few moves, no call
            } else {
                std::memcpy(header.data(), sector, headerBytes);
            }
            ScanSector(drive, offset + i * sectorBytes, header);
            if (StopRequested()) {
                break;
            }
        }
        if (m_sink != nullptr) {
            m_sink->OnProgress(ProgressPercent(driveSize, offset));
        }
        offset += stepBytes;
        remaining -= step;
        if (StopRequested()) {
            break;
        }
    }
    return result;
}

// Not DamagedDiskReader, which the copies use: the scan retries in the drive's own sectors (a
// raw device with 4096-byte sectors refuses reads of 512 bytes on Windows), must know which
// sectors failed so that it skips them (a scanner that looks at every sector would examine the
// zeros of a fill as data), and asks for a stop between sectors (a dying disk can take seconds per
// bad sector). It only looks at sector heads; nothing of an unreadable sector is saved from here.
int64_t CDriveScanEngine::RetrySectors(const ScanDrive& drive, uint64_t offset,
                                       std::span<std::byte> step, std::span<bool> readable) {
    const size_t sectorBytes = drive.bytesPerSector;
    const size_t sectors = step.size() / sectorBytes;
    std::fill(readable.begin(), readable.end(), false);
    size_t reached = 0;  // bytes up to the end of the last sector the drive still had
    for (size_t i = 0; i < sectors && !StopRequested(); ++i) {
        const std::span<std::byte> sector = step.subspan(i * sectorBytes, sectorBytes);
        const int64_t n = ReadFully(drive.reader, offset + i * sectorBytes, sector);
        if (n == 0) {
            break;  // the end of the drive
        }
        reached = (i + 1) * sectorBytes;
        if (n == static_cast<int64_t>(sectorBytes)) {
            readable[i] = true;
        }
    }
    return static_cast<int64_t>(reached);
}

void CDriveScanEngine::ScanSector(const ScanDrive& drive, uint64_t offset, SectorHeader header) {
    for (const std::unique_ptr<CScanner>& scanner : m_scanners) {
        if (StopRequested()) {
            return;
        }
        if (!scanner->IsSignature(header)) {
            continue;
        }
        CFoundFileList& found = *m_found;
        FoundFile* current = found.Current();
        current->offset = offset;
        if (scanner->Validate(drive, offset)) {
            current->length = scanner->GetLength(drive, offset);
            FoundFile* hit = found.Commit();
            if (m_sink != nullptr) {
                m_sink->OnFound(*hit);
            }
            return;  // no further scanner is asked about this sector
        }
    }
}
