// Feeds arbitrary bytes to the profiles.ini reading (as the file's contents) and to the file-name
// pattern matcher (pattern and name split at the first NUL byte).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/profiles/CIniReader.h"
#include "engine/profiles/CMailboxSearch.h"
#include "engine/profiles/ProfileDiscovery.h"

namespace {

const std::string& FuzzFolder() {
    static const std::string folder = [] {
        std::string pattern = "/tmp/mailvane-fuzz-ini-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        return pattern + "/";
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string& folder = FuzzFolder();
    if (FILE* file = std::fopen((folder + "profiles.ini").c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    CIniReader reader;
    reader.SetFile(folder + "profiles.ini");
    for (const std::string& section : std::vector<std::string>(reader.GetSectionNames())) {
        (void)reader.GetSection(section);
    }
    (void)LoadProfiles(folder);

    const size_t nul = bytes.find('\0');
    if (nul != std::string_view::npos) {
        (void)CMailboxSearch::Matches(bytes.substr(0, nul), bytes.substr(nul + 1));
    }
    return 0;
}
