#include "tests/support/TestSupport.h"

#ifdef _WIN32
#include <windows.h>
// winioctl.h needs the types of windows.h first.
#include <winioctl.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

namespace testing_support {

CTempDir::CTempDir() {
    // A new folder of a random name; create_directory says false when the name is taken.
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100 && m_path.empty(); ++attempt) {
        const std::filesystem::path candidate =
            std::filesystem::temp_directory_path() / ("mailvane-test-" + std::to_string(random()));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error) && !error) {
            m_path = candidate;
        }
    }
    if (m_path.empty()) {
        ADD_FAILURE() << "cannot create a temporary folder";
    }
}

CTempDir::~CTempDir() {
    std::error_code ignored;
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path CTempDir::Write(const std::string& relative, std::string_view bytes) const {
    const std::filesystem::path path = m_path / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

bool MakeSymlink(const std::filesystem::path& target, const std::filesystem::path& link,
                 bool folder) {
#ifdef _WIN32
    // Without developer mode the flag is refused on older systems; the plain call then needs
    // the privilege to make links.
    const DWORD kind = folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
    const bool made = ::CreateSymbolicLinkW(link.c_str(), target.c_str(),
                                            kind | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
                      ::CreateSymbolicLinkW(link.c_str(), target.c_str(), kind);
    // wine answers success and makes nothing: only a link that is there counts.
    const DWORD attributes = ::GetFileAttributesW(link.c_str());
    return made && attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
#else
    std::error_code error;
    if (folder) {
        std::filesystem::create_directory_symlink(target, link, error);
    } else {
        std::filesystem::create_symlink(target, link, error);
    }
    return !error;
#endif
}

CMailProgramHold::CMailProgramHold(const std::filesystem::path& path) {
#ifdef _WIN32
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        m_native = reinterpret_cast<std::intptr_t>(handle);
    }
#else
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_native = fd;
    } else if (fd >= 0) {
        ::close(fd);
    }
#endif
}

CMailProgramHold::~CMailProgramHold() {
    Release();
}

void CMailProgramHold::Release() {
    if (m_native == -1) {
        return;
    }
#ifdef _WIN32
    ::CloseHandle(reinterpret_cast<HANDLE>(m_native));
#else
    ::close(static_cast<int>(m_native));
#endif
    m_native = -1;
}

bool ResizeSparse(const std::filesystem::path& path, uint64_t size) {
#ifdef _WIN32
    // The C runtime's resize stops at 2 GiB here; the handle's end of file does not.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD returned = 0;
    (void)::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    const bool ok = ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
    ::CloseHandle(file);
    return ok;
#else
    std::error_code error;
    std::filesystem::resize_file(path, size, error);
    return !error;
#endif
}

std::string ProgramFileName(const std::string& name) {
#ifdef _WIN32
    return name + ".exe";
#else
    return name;
#endif
}

std::filesystem::path FixturePath(const std::string& relative) {
    return std::filesystem::path(MAILVANE_TEST_DATA_DIR) / relative;
}

std::vector<std::filesystem::path> MailDataRoots() {
    std::vector<std::filesystem::path> roots{MAILVANE_TEST_DATA_DIR};
    if (HasCorpus()) {
        roots.emplace_back(MAILVANE_CORPUS_DIR);
    }
    return roots;
}

std::string MailDataRootName(const testing::TestParamInfo<std::filesystem::path>& row) {
    return row.index == 0 ? "Fixtures" : "SharedCorpus";
}

bool HasCorpus() {
    return std::filesystem::is_directory(MAILVANE_CORPUS_DIR);
}

std::filesystem::path CorpusPath(const std::string& relative) {
    return std::filesystem::path(MAILVANE_CORPUS_DIR) / relative;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

int64_t CMemoryReader::ReadAt(uint64_t offset, std::span<std::byte> into) {
    if (offset >= m_data.size()) {
        return 0;
    }
    const size_t n = std::min({into.size(), m_chunk, static_cast<size_t>(m_data.size() - offset)});
    if (offset < m_failTo && offset + n > m_failFrom) {
        return -1;
    }
    std::memcpy(into.data(), m_data.data() + offset, n);
    return static_cast<int64_t>(n);
}

}  // namespace testing_support
