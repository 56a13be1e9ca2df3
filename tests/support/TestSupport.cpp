#include "tests/support/TestSupport.h"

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
