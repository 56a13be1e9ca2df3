#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The export reads a mailbox in blocks of this size and writes each message straight from the
// block it lies in, so a message costs one file and few writes; a message longer than a block
// is streamed block by block and never held whole.
inline constexpr size_t kExportBlockSize = size_t{1} << 20;

// Where the export writes its message files, one at a time: Create, Write as often as needed,
// Close. Tests put a fake here that fails after a number of bytes, as a full disk would.
class MessageFileWriter {
public:
    virtual ~MessageFileWriter() = default;
    // Creates the file anew, replacing one of the same name; false when it cannot be created.
    [[nodiscard]] virtual bool Create(const std::string& path) = 0;
    // Appends to the created file; false unless every byte was written.
    [[nodiscard]] virtual bool Write(const std::byte* data, size_t size) = 0;
    // Closes the created file; false when the close reported an error. Harmless without one.
    virtual bool Close() = 0;
    // Appends up to size bytes read at offset of the open file descriptor source, copied in the
    // kernel without passing through a user buffer. The count copied (0 at the end of the
    // source), or -1 when nothing could be copied this way; the caller then falls back to
    // Write, which also tells a read failure from a write failure.
    [[nodiscard]] virtual int64_t CopyFromFile(int /*source*/, uint64_t /*offset*/,
                                               size_t /*size*/) {
        return -1;
    }
};

// Writes files with open(2), write(2) and close(2); copies with sendfile(2).
class CPosixMessageFileWriter final : public MessageFileWriter {
public:
    CPosixMessageFileWriter() = default;
    CPosixMessageFileWriter(const CPosixMessageFileWriter&) = delete;
    CPosixMessageFileWriter& operator=(const CPosixMessageFileWriter&) = delete;
    ~CPosixMessageFileWriter() override;

    [[nodiscard]] bool Create(const std::string& path) override;
    [[nodiscard]] bool Write(const std::byte* data, size_t size) override;
    bool Close() override;
    [[nodiscard]] int64_t CopyFromFile(int source, uint64_t offset, size_t size) override;

private:
    int m_fd = -1;
};
