#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/platform/FileIo.h"

// Where the splitter, the export and the drive scan get their bytes from. Tests put fakes here
// that hand out a few bytes per call or fail on a chosen range.
class ByteReader {
public:
    virtual ~ByteReader() = default;
    // Reads up to into.size() bytes at offset. Returns the count read (fewer than asked is not
    // an error; 0 means nothing is left), or -1 when the read failed.
    virtual int64_t ReadAt(uint64_t offset, std::span<std::byte> into) = 0;
    // Where the file holding offset begins, so that a retry after a failed read reads that
    // file's own sectors: 0 for one file; a reader of several files laid end to end answers the
    // start of the one holding offset.
    [[nodiscard]] virtual uint64_t FileStartAt(uint64_t /*offset*/) const { return 0; }
};

// Reads an open file or device handle; the handle stays the caller's.
class CFileReader final : public ByteReader {
public:
    explicit CFileReader(const FileHandle& handle) : m_handle(handle) {}
    int64_t ReadAt(uint64_t offset, std::span<std::byte> into) override {
        return ReadFileAt(m_handle, offset, into.data(), into.size());
    }

private:
    const FileHandle& m_handle;
};
