#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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
    // Hands over the file just written whole, still open and without a name, for the caller to
    // name once its batch is flushed (OutputFile::NameIn): a name given from the open file shows
    // that file, so it needs no check. Empty when the file has its name already; the caller then
    // closes it, renames it and checks the name.
    [[nodiscard]] virtual std::optional<OutputFile> TakeUnnamed() { return std::nullopt; }
};

// Writes the files to disk through the platform's output files (the kernel copies where it
// can).
class DiskMessageFileWriter final : public MessageFileWriter {
public:
    DiskMessageFileWriter() = default;
    // unnamedFirst: CreateIn makes the file without a name where the system allows it (and the
    // first such file could be named there); it gets its name from whoever takes it
    // (TakeUnnamed), or the name CreateIn was given on Close (so an incomplete file keeps its
    // ".part" name as a named one would).
    explicit DiskMessageFileWriter(bool unnamedFirst) : m_tryUnnamed(unnamedFirst) {}

    [[nodiscard]] bool Create(const std::string& path) override {
        m_unnamedIn = nullptr;
        return m_file.Create(path, CreateMode::Replace);
    }
    [[nodiscard]] bool CreateIn(const OutputFolder& folder, const std::string& name) override {
        m_unnamedIn = nullptr;
        if (m_tryUnnamed) {
            if (m_file.CreateUnnamedIn(folder)) {
                if (m_namingWorks) {
                    m_unnamedIn = &folder;
                    m_name = name;
                    return true;
                }
                // The first file is named at once: it proves that a file made without a name
                // can be named here, before any waits unnamed with its bytes. It goes on as a
                // named file.
                if (m_file.NameIn(folder, name)) {
                    m_namingWorks = true;
                    return true;
                }
                const int error = errno;
                m_file.Close();  // nothing was written to it
                if (error == EEXIST) {
                    errno = error;
                    return false;  // the name is taken, as a named create would say
                }
            }
            m_tryUnnamed = false;  // none here: every later file is named at once
        }
        return m_file.CreateIn(folder, name);
    }
    [[nodiscard]] std::optional<OutputFile> TakeUnnamed() override {
        if (m_unnamedIn == nullptr || !m_file.IsOpen()) {
            return std::nullopt;
        }
        m_unnamedIn = nullptr;
        return std::optional<OutputFile>(std::move(m_file));
    }
    [[nodiscard]] bool Write(const std::byte* data, size_t size) override {
        return m_file.Write(data, size);
    }
    [[nodiscard]] bool Sync() override { return m_file.Sync(); }
    [[nodiscard]] bool Identity(FileIdentity& identity) const override {
        return m_file.Identity(identity);
    }
    bool Close() override {
        if (m_unnamedIn == nullptr || !m_file.IsOpen()) {
            return m_file.Close();
        }
        const bool named = m_file.NameIn(*m_unnamedIn, m_name);
        const int error = errno;
        m_unnamedIn = nullptr;
        const bool closed = m_file.Close();
        errno = named ? errno : error;
        return named && closed;
    }
    [[nodiscard]] int64_t CopyFromFile(const FileHandle& source, uint64_t offset,
                                       size_t size) override {
        return m_file.CopyFrom(source, offset, size);
    }

private:
    OutputFile m_file;
    bool m_tryUnnamed = false;
    bool m_namingWorks = false;                 // a file made without a name was named here
    const OutputFolder* m_unnamedIn = nullptr;  // the folder of the open file while unnamed
    std::string m_name;                         // the name it was created for
};
