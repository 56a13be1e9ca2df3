#pragma once

#include <cstdint>

#include "engine/drives/CScanner.h"

// Recognises the folder files of Outlook Express (DBX) by their 32-bit signature 0xFE12ADCF,
// stored little-endian (CF AD 12 FE) at the start of the file, and reads their length from the
// file header.
class DbxScanner final : public CScanner {
public:
    static constexpr uint32_t kSignature = 0xFE12ADCF;
    // Where the header keeps its 32-bit little-endian length field, and what the file has
    // beyond the bytes that field counts.
    static constexpr size_t kLengthFieldOffset = 124;
    static constexpr uint64_t kLengthExtra = 128 + 512;

    DbxScanner() = default;

    [[nodiscard]] bool IsSignature(SectorHeader header) override;
    // The signature's bytes, CF AD 12 FE.
    [[nodiscard]] bool LeadingBytes(std::array<std::byte, 4>& lead) const override;
    // Every candidate is accepted.
    [[nodiscard]] bool Validate(const ScanDrive& drive, uint64_t offset) override;
    // Reads the sector at offset: the length field plus kLengthExtra. When the sector cannot be
    // read, the length of the last successful call is returned again (0 for a new scanner).
    [[nodiscard]] uint64_t GetLength(const ScanDrive& drive, uint64_t offset) override;

private:
    uint32_t m_signature = kSignature;
    uint64_t m_length = 0;
};
