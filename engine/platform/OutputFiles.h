#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/platform/FileIo.h"

// Writing the recovered files. Errors leave errno set (ENOSPC for a full disk, EEXIST for a
// name that is taken, ...).

enum class FolderAccess {
    OwnerOnly,  // readable by its owner alone, as a mail profile is
    Shared,     // readable by everyone, writable by its owner
};

// Creates one new folder; false when it cannot be made or already exists (EEXIST).
[[nodiscard]] bool MakeFolder(const std::string& path, FolderAccess access);

// Renames a file within one file system, replacing nothing: false when to exists.
[[nodiscard]] bool RenameNoReplace(const std::string& from, const std::string& to);

enum class CreateMode {
    Replace,  // creates the file or empties the one of that name
    New,      // creates a new file only: a name already taken (a link too) fails with EEXIST
};

// One output file: Create, Write or CopyFrom as often as needed, Close. Move-only.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // Creates the file for writing (closing one still open); false when it cannot be created.
    [[nodiscard]] bool Create(const std::string& path, CreateMode mode);
    // Appends the bytes; false unless every byte was written.
    [[nodiscard]] bool Write(const std::byte* data, size_t size);
    // Appends up to size bytes read at offset of source, copied by the kernel without passing
    // through a user buffer. The count copied (0 at the end of the source), or -1 when nothing
    // could be copied this way; the caller then falls back to reading and Write.
    [[nodiscard]] int64_t CopyFrom(const FileHandle& source, uint64_t offset, size_t size);
    // Closes the file; false when the close reported an error (a delayed write error). Harmless
    // when none is open.
    bool Close();
    [[nodiscard]] bool IsOpen() const { return m_native != kNone; }

private:
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t m_native = kNone;
};
