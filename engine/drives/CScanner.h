#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/base/ByteReader.h"

// Bytes at the start of each sector that the scan offers to the scanners.
inline constexpr size_t SectorHeaderBytes = 25;

// The first SectorHeaderBytes of a sector followed by one zero byte (bytes a sector does not
// have, when it is shorter than that, are zero too).
using SectorHeader = std::span<const std::byte, SectorHeaderBytes + 1>;

// The device under scan, as a scanner may read it again to judge a candidate.
struct ScanDrive {
    ByteReader& reader;
    uint32_t bytesPerSector;
};

// Recognises one kind of file at the start of a sector. The scan asks IsSignature for every
// sector; only when it accepts does the scan call Validate and then GetLength with that
// sector's byte offset, so a scanner touches the device again only for a hit.
class CScanner {
public:
    CScanner() = default;
    CScanner(const CScanner&) = delete;
    CScanner& operator=(const CScanner&) = delete;
    virtual ~CScanner() = default;

    // Whether a file of this kind begins in the sector with this header. A few byte
    // comparisons: it runs for every sector of the drive that LeadingBytes lets through.
    [[nodiscard]] virtual bool IsSignature(SectorHeader header) = 0;
    // The first four bytes every file of this kind begins with, when it has such; the scan then
    // passes over the other sectors without a call. False: every sector is offered.
    [[nodiscard]] virtual bool LeadingBytes(std::array<std::byte, 4>& lead) const {
        (void)lead;
        return false;
    }
    // Whether the candidate at offset is accepted as a file of this kind.
    [[nodiscard]] virtual bool Validate(const ScanDrive& drive, uint64_t offset) = 0;
    // Length in bytes of the file that begins at offset.
    [[nodiscard]] virtual uint64_t GetLength(const ScanDrive& drive, uint64_t offset) = 0;
};
