#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/base/ByteReader.h"
#include "engine/base/Sinks.h"
#include "engine/drives/CFoundFileList.h"
#include "engine/drives/CScanner.h"

// What a drive scan reads: the device or image file (a DriveListEntry's name, opened with
// OpenFile in raw form) and the number of bytes to scan, which is also the base of the
// percentages.
struct ScanRequest {
    std::string driveName;
    uint64_t size = 0;
};

// Sectors read per step of the scan, into one buffer reused for the whole scan.
inline constexpr uint32_t ScanChunkSectors = 1024;

// Reads a whole drive sector by sector and asks its scanners, at the start of every sector,
// whether a known file begins there (so far one scanner: DbxScanner).
//
// Calling order: the scan thread constructs an engine, calls Scan once with the request and the
// caller's found-file list, and destroys the engine. Scan empties the list, fills it as it goes
// (the list outlives the engine) and reports to the sink, from the scan thread:
//   OnFound(hit)     for each hit, once it is counted in the list (hit is the list's record)
//   OnProgress(p)    after each step: percent of the drive read before that step
//   StopRequested()  polled after each hit and each step; true ends the scan early
// The drive is opened read-only and never written.
class CDriveScanEngine {
public:
    CDriveScanEngine();
    CDriveScanEngine(const CDriveScanEngine&) = delete;
    CDriveScanEngine& operator=(const CDriveScanEngine&) = delete;
    ~CDriveScanEngine();

    // Scans the first request.size bytes of the device or image file request.driveName.
    // sink may be null; errorCode may be null.
    //
    // False when the scan could not start (the drive cannot be opened or its buffer allocated:
    // errno stored through errorCode; a size or sector size of 0: errorCode untouched) or when
    // the read of the last step failed. A step whose read fails is read again sector by sector:
    // the sectors that still fail are skipped, the others are scanned, and the step's progress
    // is reported as for any other; errorCode holds the first failure of the last run of failed
    // steps. True when the
    // last read succeeded (a stop keeps the outcome of the last read) or when nothing was read
    // (a drive smaller than one sector, a stop before the first step). Sectors that a short
    // read did not reach are not examined. A hit does not skip the sectors of its file.
    bool Scan(const ScanRequest& request, CFoundFileList& found, ScanSink* sink, int* errorCode);
    // The same over an open device of driveSize bytes: tests inject readers here.
    bool Scan(ByteReader& drive, uint32_t bytesPerSector, uint64_t driveSize, CFoundFileList& found,
              ScanSink* sink, int* errorCode);

private:
    void PrepareRun(CFoundFileList& found);
    bool ScanSteps(const ScanDrive& drive, uint64_t driveSize, std::byte* buffer, int* errorCode);
    void ScanSector(const ScanDrive& drive, uint64_t offset, SectorHeader header);
    // False when no scanner's file can begin in this sector (its leading bytes match none).
    [[nodiscard]] bool MayBegin(const std::byte* sector, size_t headerBytes) const;
    // Reads the failed step into step one sector at a time, marking each sector read whole in
    // readable (one flag per sector of the step); the bytes up to the last sector the drive
    // holds.
    int64_t RetrySectors(const ScanDrive& drive, uint64_t offset, std::span<std::byte> step,
                         std::span<bool> readable);
    [[nodiscard]] bool StopRequested() const {
        return m_sink != nullptr && m_sink->StopRequested();
    }

    std::vector<std::unique_ptr<CScanner>> m_scanners;
    // The leading bytes of every scanner's files; m_everySector when one scanner has none.
    std::vector<std::array<std::byte, 4>> m_leads;
    bool m_everySector = true;
    CFoundFileList* m_found = nullptr;
    ScanSink* m_sink = nullptr;
};
