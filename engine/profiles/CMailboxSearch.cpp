#include "engine/profiles/CMailboxSearch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/platform/FilePrimitives.h"

namespace {

struct FolderEntries {
    std::vector<std::string> files;    // regular files
    std::vector<std::string> folders;  // real folders, never links to one
};

// Reads the entries of the open folder fd and closes it; both lists in name order.
FolderEntries ReadFolder(int fd) {
    FolderEntries entries;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return entries;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                continue;
            }
            type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
        }
        if (type == DT_REG) {
            entries.files.emplace_back(name);
        } else if (type == DT_DIR) {
            entries.folders.emplace_back(name);
        }
    }
    ::closedir(dir);
    // Windows enumerates an NTFS folder in name order; readdir here follows none.
    std::sort(entries.files.begin(), entries.files.end());
    std::sort(entries.folders.begin(), entries.folders.end());
    return entries;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + '/' + name;
}

int OpenFolder(const std::string& path, bool followLink) {
    return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
}

// Steps over one character of UTF-8 text (one byte of anything else).
size_t CharacterLength(std::string_view text, size_t at) {
    size_t length = 1;
    while (at + length < text.size() &&
           (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80) {
        ++length;
    }
    return length;
}

}  // namespace

std::string IdentityFilesFolder() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {
        return JoinPath(dataHome, "Identities");
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return JoinPath(home, ".local/share/Identities");
    }
    return {};
}

std::string CMailboxSearch::PatternFor(std::string_view text) {
    std::string pattern(text);
    pattern += "*.*";
    return pattern;
}

bool CMailboxSearch::Matches(std::string_view pattern, std::string_view name) {
    // "*.*" means any name, with or without a dot: after a '*', a final ".*" adds nothing.
    if (pattern.ends_with("*.*")) {
        pattern.remove_suffix(2);
    }
    // Greedy match that backtracks to the last '*' only: linear in practice, never recursive.
    size_t p = 0;
    size_t n = 0;
    size_t starP = std::string_view::npos;
    size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = ++p;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            n += CharacterLength(name, n);
        } else if (p < pattern.size() && pattern[p] == name[n]) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP;
            starN += CharacterLength(name, starN);
            n = starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

void CMailboxSearch::Search(const std::string& root, const std::string& pattern) {
    m_visited.clear();
    const int fd = OpenFolder(root, true);
    if (fd < 0) {
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return;
    }
    m_rootDevice = st.st_dev;
    m_visited.emplace(st.st_dev, st.st_ino);
    Visit(root, fd, pattern);
    m_visited.clear();
}

void CMailboxSearch::ListMatches(const std::string& folder, const std::string& pattern) {
    const int fd = OpenFolder(folder, true);
    if (fd < 0) {
        return;
    }
    for (const std::string& name : ReadFolder(fd).files) {
        if (Matches(pattern, name)) {
            SendHit(folder, name);
        }
    }
}

// Recursion depth is bounded: a folder is opened by its full path, which the system refuses
// beyond PATH_MAX characters.
void CMailboxSearch::Visit(const std::string& folder, int fd, const std::string& pattern) {
    const FolderEntries entries = ReadFolder(fd);
    for (const std::string& name : entries.files) {
        if (Matches(pattern, name)) {
            SendHit(folder, name);
        }
    }
    if (m_sink != nullptr) {
        m_sink->OnFolder(folder);
    }
    for (const std::string& name : entries.folders) {
        if (StopRequested()) {
            return;
        }
        const std::string path = JoinPath(folder, name);
        const int child = OpenFolder(path, false);
        if (child < 0) {
            continue;  // unreadable, or replaced by a link since it was listed
        }
        struct stat st {};
        // Another file system is a drive of its own; a folder seen before (a bind mount of an
        // ancestor) would loop.
        if (::fstat(child, &st) != 0 || st.st_dev != m_rootDevice ||
            !m_visited.emplace(st.st_dev, st.st_ino).second) {
            ::close(child);
            continue;
        }
        Visit(path, child, pattern);
    }
}

void CMailboxSearch::SendHit(const std::string& folder, const std::string& name) {
    FindHit hit{name, {}, JoinPath(folder, name)};
    CDriveHandle file(OpenDrive(hit.path, OpenKind::Raw));
    if (file.IsValid()) {
        hit.sizeText = FormatFileSize(GetFileSize64(file.Get()));
    }
    if (m_sink != nullptr) {
        m_sink->OnHit(hit);
    }
}
