#include "engine/drives/DbxScanner.h"

#include <algorithm>
#include <vector>

#include "engine/base/ReadFully.h"

namespace {

uint32_t LittleEndian32(const std::byte* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

bool DbxScanner::IsSignature(SectorHeader header) {
    return LittleEndian32(header.data()) == m_signature;
}

bool DbxScanner::LeadingBytes(std::array<std::byte, 4>& lead) const {
    for (size_t i = 0; i < lead.size(); ++i) {
        lead[i] = static_cast<std::byte>(m_signature >> (8 * i));
    }
    return true;
}

bool DbxScanner::Validate(const ScanDrive& /*drive*/, uint64_t /*offset*/) {
    return true;
}

uint64_t DbxScanner::GetLength(const ScanDrive& drive, uint64_t offset) {
    // Zero-filled and never shorter than the length field, whatever the sector size or the
    // count read: bytes the read did not reach count as zero.
    const size_t sectorBytes = drive.bytesPerSector;
    std::vector<std::byte> block(std::max(sectorBytes, kLengthFieldOffset + 4) + 2);
    const int64_t read = ReadFully(drive.reader, offset, std::span(block.data(), sectorBytes));
    if (read >= 1) {
        m_length = LittleEndian32(block.data() + kLengthFieldOffset) + kLengthExtra;
    }
    return m_length;
}
