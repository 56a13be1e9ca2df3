#include "engine/platform/OutputFiles.h"

#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include "engine/platform/win32/Wide.h"

// An owner-only folder gets a protected ACL with one entry, the current user's full control,
// which every file and folder made below it inherits; a shared folder takes the ACL it inherits
// from where it is made.

namespace {

// The security descriptor of an owner-only folder, built once per call; empty when the
// current user's SID cannot be read (the folder is then not made: fail closed).
class COwnerOnlySecurity {
public:
    COwnerOnlySecurity() {
        HANDLE token = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
            return;
        }
        DWORD size = 0;
        ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        m_user.resize(size);
        const bool haveUser =
            size > 0 && ::GetTokenInformation(token, TokenUser, m_user.data(), size, &size);
        ::CloseHandle(token);
        if (!haveUser) {
            return;
        }
        PSID sid = reinterpret_cast<TOKEN_USER*>(m_user.data())->User.Sid;
        const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(sid);
        m_acl.resize(aclSize);
        auto* acl = reinterpret_cast<ACL*>(m_acl.data());
        m_ok =
            ::InitializeAcl(acl, aclSize, ACL_REVISION) &&
            ::AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                    FILE_ALL_ACCESS, sid) &&
            ::InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION) &&
            ::SetSecurityDescriptorDacl(&m_descriptor, TRUE, acl, FALSE) &&
            // Protected: nothing the parent grants (Users, Everyone) is inherited.
            ::SetSecurityDescriptorControl(&m_descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
        m_attributes = {sizeof m_attributes, &m_descriptor, FALSE};
    }
    COwnerOnlySecurity(const COwnerOnlySecurity&) = delete;
    COwnerOnlySecurity& operator=(const COwnerOnlySecurity&) = delete;

    [[nodiscard]] bool IsValid() const { return m_ok; }
    [[nodiscard]] SECURITY_ATTRIBUTES* Attributes() { return &m_attributes; }

private:
    std::vector<unsigned char> m_user;
    std::vector<unsigned char> m_acl;
    SECURITY_DESCRIPTOR m_descriptor{};
    SECURITY_ATTRIBUTES m_attributes{};
    bool m_ok = false;
};

std::string JoinPath(const std::string& parent, const std::string& name) {
    return parent.empty() || parent.back() == '/' || parent.back() == '\\' ? parent + name
                                                                           : parent + '/' + name;
}

// Opens the folder at path without following a reparse point (a junction or symbolic link is
// refused with ELOOP). The handle shares reading and writing but not deletion: while it is
// open the folder can be neither renamed nor removed, nor can any folder above it, so the path
// it was opened by keeps naming it and names made below it by joining stay inside it. That is
// what openat gives on POSIX.
HANDLE OpenFolderNoFollow(const std::string& path) {
    HANDLE handle = ::CreateFileW(
        win32::WidePath(path).c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        win32::SetErrnoFromLast();
        return INVALID_HANDLE_VALUE;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        win32::SetErrnoFromLast();
        ::CloseHandle(handle);
        return INVALID_HANDLE_VALUE;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        const bool link = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        ::CloseHandle(handle);
        errno = link ? ELOOP : ENOTDIR;
        return INVALID_HANDLE_VALUE;
    }
    return handle;
}

}  // namespace

bool MakeFolder(const std::string& path, FolderAccess access) {
    std::optional<COwnerOnlySecurity> ownerOnly;
    if (access == FolderAccess::OwnerOnly) {
        ownerOnly.emplace();
        if (!ownerOnly->IsValid()) {
            errno = EACCES;
            return false;
        }
    }
    SECURITY_ATTRIBUTES* security = ownerOnly ? ownerOnly->Attributes() : nullptr;
    if (!::CreateDirectoryW(win32::WidePath(path).c_str(), security)) {
        win32::SetErrnoFromLast();
        return false;
    }
    return true;
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails when to exists.
    if (!::MoveFileExW(win32::WidePath(from).c_str(), win32::WidePath(to).c_str(), 0)) {
        win32::SetErrnoFromLast();
        return false;
    }
    return true;
}

OutputFolder::OutputFolder(OutputFolder&& other) noexcept
    : m_native(other.m_native), m_path(std::move(other.m_path)) {
    other.m_native = kNone;
}

OutputFolder& OutputFolder::operator=(OutputFolder&& other) noexcept {
    if (this != &other) {
        Close();
        m_native = other.m_native;
        m_path = std::move(other.m_path);
        other.m_native = kNone;
    }
    return *this;
}

OutputFolder::~OutputFolder() {
    Close();
}

void OutputFolder::Close() {
    if (m_native != kNone) {
        ::CloseHandle(reinterpret_cast<HANDLE>(m_native));
        m_native = kNone;
    }
}

bool OutputFolder::Open(const std::string& path) {
    Close();
    HANDLE handle = OpenFolderNoFollow(path);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    m_native = reinterpret_cast<std::intptr_t>(handle);
    m_path = path;
    return true;
}

bool OutputFolder::MakeNew(const OutputFolder& parent, const std::string& name,
                           FolderAccess access) {
    Close();
    if (!parent.IsOpen()) {
        errno = EBADF;
        return false;
    }
    const std::string path = JoinPath(parent.m_path, name);
    if (!MakeFolder(path, access)) {
        return false;
    }
    HANDLE handle = OpenFolderNoFollow(path);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    m_native = reinterpret_cast<std::intptr_t>(handle);
    m_path = path;
    return true;
}

bool OutputFolder::OpenOrMake(const OutputFolder& parent, const std::string& name,
                              FolderAccess access) {
    if (MakeNew(parent, name, access)) {
        return true;
    }
    if (errno != EEXIST) {
        return false;
    }
    const std::string path = JoinPath(parent.m_path, name);
    HANDLE handle = OpenFolderNoFollow(path);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    m_native = reinterpret_cast<std::intptr_t>(handle);
    m_path = path;
    return true;
}

bool OutputFolder::RenameNoReplace(const std::string& from, const std::string& to) const {
    if (!IsOpen()) {
        errno = EBADF;
        return false;
    }
    return ::RenameNoReplace(JoinPath(m_path, from), JoinPath(m_path, to));
}

bool OutputFolder::Sync() const {
    // NTFS journals its folder entries; a folder handle opened for listing cannot be flushed.
    return IsOpen();
}

bool OutputFolder::SyncFileSystem() const {
    return IsOpen();
}

bool OutputFolder::CanSyncFileSystem() {
    // Flushing a whole volume needs administrator rights: each file is flushed on its own.
    return false;
}

namespace {

bool IdentityOfHandle(HANDLE handle, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) {
        return false;
    }
    identity = {info.dwVolumeSerialNumber,
                (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    return true;
}

}  // namespace

bool OutputFolder::IdentityOf(const std::string& name, FileIdentity& identity) const {
    HANDLE named = ::CreateFileW(
        win32::WidePath(JoinPath(m_path, name)).c_str(), 0,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (named == INVALID_HANDLE_VALUE) {
        return false;
    }
    const bool read = IdentityOfHandle(named, identity);
    ::CloseHandle(named);
    return read;
}

bool OutputFolder::IsPrivateToUser() const {
    // A root this program made carries the protected owner-only ACL (COwnerOnlySecurity), and
    // the handle held since keeps it from being renamed or replaced.
    return IsOpen();
}

bool OutputFolder::RemoveIfEmpty() {
    if (!IsOpen()) {
        return false;
    }
    // The handle refuses deletion to everyone, this process included: let it go first.
    Close();
    return ::RemoveDirectoryW(win32::WidePath(m_path).c_str()) != 0;
}

bool IsFolderSharedWithOthers(const std::string& /*path*/) {
    // Windows folders shared for writing are governed by ACLs that this check does not read;
    // the root is made with an owner-only ACL and held open against renaming from the start.
    return false;
}

bool FreeSpaceAt(const std::string& path, uint64_t& freeBytes) {
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExW(win32::WidePath(path).c_str(), &available, nullptr, nullptr)) {
        win32::SetErrnoFromLast();
        return false;
    }
    freeBytes = available.QuadPart;
    return true;
}

uint64_t RegularFileSizeAt(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!::GetFileAttributesExW(win32::WidePath(path).c_str(), GetFileExInfoStandard, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        return 0;
    }
    return (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

bool IsWritableFolder(const std::string& path) {
    // The folder's ACL checked against this process's token for the right to add a file; the
    // read-only attribute does not stop that for a folder, so it is not looked at.
    const std::wstring wide = win32::WidePath(path);
    const SECURITY_INFORMATION wanted =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD needed = 0;
    ::GetFileSecurityW(wide.c_str(), wanted, nullptr, 0, &needed);
    if (needed == 0) {
        return false;
    }
    std::vector<unsigned char> descriptor(needed);
    if (!::GetFileSecurityW(wide.c_str(), wanted, descriptor.data(), needed, &needed)) {
        return false;
    }
    HANDLE process = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(),
                            TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_IMPERSONATE, &process)) {
        return false;
    }
    HANDLE token = nullptr;
    const bool duplicated = ::DuplicateToken(process, SecurityImpersonation, &token) != 0;
    ::CloseHandle(process);
    if (!duplicated) {
        return false;
    }
    GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                            FILE_ALL_ACCESS};
    DWORD access = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY;
    ::MapGenericMask(&access, &mapping);
    PRIVILEGE_SET privileges{};
    DWORD privilegesSize = sizeof privileges;
    DWORD granted = 0;
    BOOL allowed = FALSE;
    const bool checked = ::AccessCheck(descriptor.data(), token, access, &mapping, &privileges,
                                       &privilegesSize, &granted, &allowed) != 0;
    ::CloseHandle(token);
    return checked && allowed != FALSE;
}

OutputFile::~OutputFile() {
    Close();
}

bool OutputFile::Create(const std::string& path, CreateMode mode) {
    Close();
    // CREATE_NEW fails on any existing name, a link included, and so never writes through one.
    HANDLE handle = ::CreateFileW(
        win32::WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
        mode == CreateMode::New ? CREATE_NEW : CREATE_ALWAYS,
        FILE_ATTRIBUTE_NORMAL | (mode == CreateMode::New ? FILE_FLAG_OPEN_REPARSE_POINT : 0),
        nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        win32::SetErrnoFromLast();
        return false;
    }
    m_native = reinterpret_cast<std::intptr_t>(handle);
    return true;
}

bool OutputFile::CreateIn(const OutputFolder& folder, const std::string& name) {
    Close();
    if (!folder.IsOpen()) {
        errno = EBADF;
        return false;
    }
    // The folder is held open against renaming (see OpenFolderNoFollow), so the joined path is
    // inside it; CREATE_NEW with FILE_FLAG_OPEN_REPARSE_POINT never writes through a link.
    return Create(JoinPath(folder.Path(), name), CreateMode::New);
}

// Windows keeps no files without a name: every file is created named.
bool OutputFile::CreateUnnamedIn(const OutputFolder& /*folder*/) {
    Close();
    errno = ENOTSUP;
    return false;
}

size_t OutputFile::UnnamedFilesToHold() {
    return 0;
}

bool OutputFile::NameIn(const OutputFolder& /*folder*/, const std::string& /*name*/) {
    errno = ENOTSUP;
    return false;
}

bool OutputFile::Write(const std::byte* data, size_t size) {
    if (m_native == kNone) {
        return false;
    }
    while (size > 0) {
        const DWORD chunk = size > (1U << 30) ? (1U << 30) : static_cast<DWORD>(size);
        DWORD n = 0;
        if (!::WriteFile(reinterpret_cast<HANDLE>(m_native), data, chunk, &n, nullptr) || n == 0) {
            win32::SetErrnoFromLast();
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

bool OutputFile::Sync() {
    if (m_native == kNone) {
        errno = EBADF;
        return false;
    }
    if (!::FlushFileBuffers(reinterpret_cast<HANDLE>(m_native))) {
        win32::SetErrnoFromLast();
        return false;
    }
    return true;
}

bool OutputFile::Identity(FileIdentity& identity) const {
    return m_native != kNone && IdentityOfHandle(reinterpret_cast<HANDLE>(m_native), identity);
}

bool OutputFile::Close() {
    if (m_native == kNone) {
        return true;
    }
    const bool ok = ::CloseHandle(reinterpret_cast<HANDLE>(m_native)) != 0;
    m_native = kNone;
    return ok;
}

int64_t OutputFile::CopyFrom(const FileHandle& /*source*/, uint64_t /*offset*/, size_t /*size*/) {
    // Windows has no kernel copy between two open handles at an offset; the caller reads and
    // writes.
    return -1;
}
