#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/platform/Directory.h"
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

// A folder of the output, held open so that everything below it is made relative to it: a link
// planted in the path later is never followed. Move-only.
class OutputFolder {
public:
    OutputFolder() = default;
    OutputFolder(OutputFolder&& other) noexcept;
    OutputFolder& operator=(OutputFolder&& other) noexcept;
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;
    ~OutputFolder();

    // Opens the folder at path; false when it is missing, not a folder, or a link.
    [[nodiscard]] bool Open(const std::string& path);
    // Makes the new folder name inside parent and opens it; false when the name is taken
    // (EEXIST) or it cannot be made.
    [[nodiscard]] bool MakeNew(const OutputFolder& parent, const std::string& name,
                               FolderAccess access);
    // Opens the folder name inside parent, making it when missing; false when the name is
    // taken by anything but a folder (a link included).
    [[nodiscard]] bool OpenOrMake(const OutputFolder& parent, const std::string& name,
                                  FolderAccess access);
    // Renames a file inside this folder, replacing nothing: false when to exists.
    [[nodiscard]] bool RenameNoReplace(const std::string& from, const std::string& to) const;
    // Flushes the folder's entries (names made, renamed) to the disk, so that they survive a
    // power cut; true where the file system keeps them safe on its own.
    [[nodiscard]] bool Sync() const;
    // Flushes every file written on this folder's file system at once (one flush for a batch of
    // files instead of one per file); false (errno set) when the flush failed. Only where
    // CanSyncFileSystem; elsewhere each file is flushed on its own (OutputFile::Sync).
    [[nodiscard]] bool SyncFileSystem() const;
    [[nodiscard]] static bool CanSyncFileSystem();
    // The identity of the entry name in this folder (a link itself, not what it names); false
    // when it is missing or cannot be read.
    [[nodiscard]] bool IdentityOf(const std::string& name, FileIdentity& identity) const;
    // True when the folder belongs to the current user and no one else may enter it (0700 on
    // POSIX; on Windows the protected owner-only ACL a new root gets is taken on trust).
    [[nodiscard]] bool IsPrivateToUser() const;
    // Removes the folder when it is empty and its path still names it; false otherwise.
    bool RemoveIfEmpty();
    // The folder's path as it was opened, for messages.
    [[nodiscard]] const std::string& Path() const { return m_path; }
    [[nodiscard]] std::intptr_t NativeHandle() const { return m_native; }
    [[nodiscard]] bool IsOpen() const { return m_native != kNone; }

private:
    void Close();
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t m_native = kNone;
    std::string m_path;
};

// Free bytes for an unprivileged writer on the file system holding path; false when unknown.
[[nodiscard]] bool FreeSpaceAt(const std::string& path, uint64_t& freeBytes);
// The size of the regular file at path, found without opening it; 0 when it is none.
[[nodiscard]] uint64_t RegularFileSizeAt(const std::string& path);
// True when the current user may create files in the folder at path.
[[nodiscard]] bool IsWritableFolder(const std::string& path);
// True when users other than the current one may rename or remove what is made in the folder at
// path: it is writable by others, has no sticky bit, and is not the current user's own. A new
// output root there could be swapped for another user's folder before it is opened.
[[nodiscard]] bool IsFolderSharedWithOthers(const std::string& path);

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
    OutputFile(OutputFile&& other) noexcept : m_native(other.m_native) { other.m_native = kNone; }
    OutputFile& operator=(OutputFile&& other) noexcept {
        if (this != &other) {
            Close();
            m_native = other.m_native;
            other.m_native = kNone;
        }
        return *this;
    }
    ~OutputFile();

    // Creates the file for writing (closing one still open); false when it cannot be created.
    [[nodiscard]] bool Create(const std::string& path, CreateMode mode);
    // Creates the new file name inside folder, never following a link: a taken name fails
    // with EEXIST.
    [[nodiscard]] bool CreateIn(const OutputFolder& folder, const std::string& name);
    // Creates a file inside folder that has no name yet: it is seen by no one, and vanishes
    // when closed unnamed (a kill or a power cut leaves nothing of it). False (errno set) where
    // the system or the file system has no such files; the caller then creates a named one.
    [[nodiscard]] bool CreateUnnamedIn(const OutputFolder& folder);
    // Gives the open file, made by CreateUnnamedIn, the new name in folder: the name then shows
    // exactly this file, whatever happened in the folder meanwhile. A taken name fails with
    // EEXIST and replaces nothing.
    [[nodiscard]] bool NameIn(const OutputFolder& folder, const std::string& name);
    // How many unnamed files a caller may hold open at once and still leave the process room
    // for its other files (a quarter of what the system allows it, at most 256).
    [[nodiscard]] static size_t UnnamedFilesToHold();
    // Appends the bytes; false unless every byte was written.
    [[nodiscard]] bool Write(const std::byte* data, size_t size);
    // Appends up to size bytes read at offset of source, copied by the kernel without passing
    // through a user buffer. The count copied (0 at the end of the source), or -1 when nothing
    // could be copied this way; the caller then falls back to reading and Write.
    [[nodiscard]] int64_t CopyFrom(const FileHandle& source, uint64_t offset, size_t size);
    // Flushes the file's bytes to the disk, so that a power cut cannot leave it shorter than
    // written once it is renamed; false (errno set) when the flush failed.
    [[nodiscard]] bool Sync();
    // The identity of the open file; false when it cannot be read.
    [[nodiscard]] bool Identity(FileIdentity& identity) const;
    // Closes the file; false when the close reported an error (a delayed write error). Harmless
    // when none is open.
    bool Close();
    [[nodiscard]] bool IsOpen() const { return m_native != kNone; }

private:
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t m_native = kNone;
};
