#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/base/ByteRange.h"
#include "engine/base/ByteReader.h"

// Reads a source that may hold unreadable sectors (a dying disk, a damaged image) so that a copy
// keeps every readable byte at its offset: a read that fails is read again sector by sector, and
// the sectors that still fail read as zero bytes and are recorded. The exports (.eml files, mbox
// files, a message folder's files) and the list and preview read through it, so one rule decides
// what a bad sector costs: its own 512 bytes, named as a range.
//
// As a ByteReader it never fails: ReadAt answers the bytes at offset (zeros where unreadable),
// fewer than asked only where the source ends. A read that fails cannot tell where the source
// ends, so the caller asks for no byte past the end it knows (a sector that fails there would be
// named as damage). Thread: one at a time; the source stays the caller's and must outlive this
// object.
class DamagedDiskReader final : public ByteReader {
public:
    // The unit of the retry. Every platform reports files in 512-byte sectors; a device with
    // larger ones fails whole 512-byte pieces of them, which loses nothing more.
    static constexpr uint64_t kSectorSize = 512;

    explicit DamagedDiskReader(ByteReader& source) : m_source(source) {}

    // Fills into from offset; the count filled (short only at the end of the source).
    int64_t ReadAt(uint64_t offset, std::span<std::byte> into) override;

    // The unreadable ranges met so far, in file order, adjacent ones merged.
    [[nodiscard]] const std::vector<ByteRange>& Damage() const { return m_damage; }
    // How many bytes of [offset, offset + length) lie in Damage().
    [[nodiscard]] uint64_t UnreadableIn(uint64_t offset, uint64_t length) const;
    // The ranges of both lists in file order, overlapping and adjacent ones merged.
    [[nodiscard]] static std::vector<ByteRange> Merged(std::vector<ByteRange> ranges,
                                                       const std::vector<ByteRange>& more);

private:
    void Record(ByteRange range);

    ByteReader& m_source;
    std::vector<ByteRange> m_damage;
};
