#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/platform/FileIo.h"
#include "engine/platform/OutputFiles.h"

// The export reads a mailbox in blocks of this size and writes each message straight from the
// block it lies in, so a message costs one file and few writes; a message longer than a block
// is streamed block by block and never held whole.
inline constexpr size_t kExportBlockSize = size_t{1} << 20;

// Where the export writes its message files, one at a time: Create, Write as often as needed,
// Sync (where the file system cannot be flushed at once), Identity (what the final name is
// checked against after the rename), and Close. Tests put a fake here that fails after a number
// of bytes, as a full disk would.
class MessageFileWriter {
public:
    virtual ~MessageFileWriter() = default;
    // Creates the file anew, replacing one of the same name; false when it cannot be created.
    [[nodiscard]] virtual bool Create(const std::string& path) = 0;
    // Creates the new file name inside folder, following no link and replacing nothing. By
    // default, Create on the joined path.
    [[nodiscard]] virtual bool CreateIn(const OutputFolder& folder, const std::string& name) {
        return Create(folder.Path() + '/' + name);
    }
    // Appends to the created file; false unless every byte was written.
    [[nodiscard]] virtual bool Write(const std::byte* data, size_t size) = 0;
    // Flushes the created file to the disk; false (errno set) when that failed. A writer that
    // keeps nothing on a disk has nothing to flush.
    [[nodiscard]] virtual bool Sync() { return true; }
    // The identity of the created file, still open; false when it cannot be told (a writer that
    // keeps no files on a disk), and the export then has no name to check.
    [[nodiscard]] virtual bool Identity(FileIdentity& /*identity*/) const { return false; }
    // Closes the created file; false when the close reported an error. Harmless without one.
    virtual bool Close() = 0;
    // Appends up to size bytes read at offset of the open file source, copied in the kernel
    // without passing through a user buffer. The count copied (0 at the end of the source), or
    // -1 when nothing could be copied this way; the caller then falls back to Write, which also
    // tells a read failure from a write failure.
    [[nodiscard]] virtual int64_t CopyFromFile(const FileHandle& /*source*/, uint64_t /*offset*/,
                                               size_t /*size*/) {
        return -1;
    }
};

// Writes the files to disk through the platform's output files (the kernel copies where it
// can).
class DiskMessageFileWriter final : public MessageFileWriter {
public:
    [[nodiscard]] bool Create(const std::string& path) override {
        return m_file.Create(path, CreateMode::Replace);
    }
    [[nodiscard]] bool CreateIn(const OutputFolder& folder, const std::string& name) override {
        return m_file.CreateIn(folder, name);
    }
    [[nodiscard]] bool Write(const std::byte* data, size_t size) override {
        return m_file.Write(data, size);
    }
    [[nodiscard]] bool Sync() override { return m_file.Sync(); }
    [[nodiscard]] bool Identity(FileIdentity& identity) const override {
        return m_file.Identity(identity);
    }
    bool Close() override { return m_file.Close(); }
    [[nodiscard]] int64_t CopyFromFile(const FileHandle& source, uint64_t offset,
                                       size_t size) override {
        return m_file.CopyFrom(source, offset, size);
    }

private:
    OutputFile m_file;
};
