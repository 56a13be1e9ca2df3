#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <vector>

// Listing folders and asking what a path names. Nothing here follows a link into a folder
// unless asked to.

// What a path or folder entry names.
enum class EntryKind {
    File,    // a regular file
    Folder,  // a directory
    Other,   // anything else (a device, a FIFO, a socket, a dangling link), or unknown
};

// One entry of a folder, never "." or "..".
struct DirectoryEntry {
    std::string name;
    // What the entry names, a symbolic link followed to its target.
    EntryKind kind = EntryKind::Other;
    // True when the entry itself is a symbolic link.
    bool isLink = false;
};

// Which file system object a folder is: equal identities are the same folder, however reached,
// and device tells the file systems apart.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t object = 0;
    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// An open folder, closed when the object goes. Move-only.
class DirectoryHandle {
public:
    using Native = std::intptr_t;

    DirectoryHandle() noexcept = default;
    explicit DirectoryHandle(Native native) noexcept : m_native(native) {}
    DirectoryHandle(const DirectoryHandle&) = delete;
    DirectoryHandle& operator=(const DirectoryHandle&) = delete;
    DirectoryHandle(DirectoryHandle&& other) noexcept : m_native(other.Release()) {}
    DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;
    ~DirectoryHandle();

    [[nodiscard]] bool IsOpen() const noexcept { return m_native != kNone; }
    [[nodiscard]] Native NativeHandle() const noexcept { return m_native; }
    Native Release() noexcept;

private:
    static constexpr Native kNone = -1;
    Native m_native = kNone;
};

enum class LinkPolicy { Follow, NoFollow };

// Opens the folder at path; with NoFollow a path whose last part is a link is refused. Not
// open on failure (errno set).
[[nodiscard]] DirectoryHandle OpenDirectory(const std::string& path, LinkPolicy links);
// The identity of an open folder; false when it cannot be read.
[[nodiscard]] bool GetIdentity(const DirectoryHandle& folder, FileIdentity& identity);
// The identity of what path names, a link followed to its target; false (errno set) when it
// cannot be read.
[[nodiscard]] bool IdentityOfPath(const std::string& path, FileIdentity& identity);
// The entries of an open folder, in the order the file system gives them; the handle is used
// up (closed) by the call. False when the folder cannot be read.
[[nodiscard]] bool ReadDirectory(DirectoryHandle folder, std::vector<DirectoryEntry>& entries);
// The entries of the folder at path (links followed), in the order the file system gives them.
// False (errno set) when it cannot be opened.
[[nodiscard]] bool ListDirectory(const std::string& path, std::vector<DirectoryEntry>& entries);

// What path names, a link followed to its target; Other when it does not exist.
[[nodiscard]] EntryKind KindOfPath(const std::string& path);
// True when something (a link included, dangling or not) exists at path.
[[nodiscard]] bool PathExistsNoFollow(const std::string& path);
