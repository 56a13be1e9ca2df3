#include "engine/profiles/CMailboxSearch.h"

#include <algorithm>
#include <vector>

#include "engine/base/NumberText.h"
#include "engine/mailbox/MessageFolder.h"
#include "engine/platform/Directory.h"
#include "engine/platform/FileIo.h"
#include "engine/platform/Paths.h"

namespace {

struct FolderEntries {
    std::vector<std::string> files;    // regular files
    std::vector<std::string> folders;  // real folders, never links to one
};

// Reads the entries of the open folder and closes it; both lists in name order, links left out.
FolderEntries ReadFolder(DirectoryHandle folder) {
    FolderEntries entries;
    std::vector<DirectoryEntry> listed;
    if (!ReadDirectory(std::move(folder), listed)) {
        return entries;
    }
    for (DirectoryEntry& entry : listed) {
        if (entry.isLink) {
            continue;
        }
        if (entry.kind == EntryKind::File) {
            entries.files.push_back(std::move(entry.name));
        } else if (entry.kind == EntryKind::Folder) {
            entries.folders.push_back(std::move(entry.name));
        }
    }
    // Windows enumerates an NTFS folder in name order; readdir here follows none.
    std::sort(entries.files.begin(), entries.files.end());
    std::sort(entries.folders.begin(), entries.folders.end());
    return entries;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    return !folder.empty() && folder.back() == '/' ? folder + name : folder + '/' + name;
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
    const std::string dataHome = EnvironmentValue("XDG_DATA_HOME");
    if (dataHome.starts_with('/')) {
        return JoinPath(dataHome, "Identities");
    }
    const std::string home = EnvironmentValue("HOME");
    if (home.starts_with('/')) {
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
    DirectoryHandle folder = OpenDirectory(root, LinkPolicy::Follow);
    FileIdentity identity;
    if (!GetIdentity(folder, identity)) {
        return;
    }
    m_rootDevice = identity.device;
    m_visited.insert(identity);
    Visit(root, std::move(folder), pattern);
    m_visited.clear();
}

void CMailboxSearch::ListMatches(const std::string& folder, const std::string& pattern) {
    DirectoryHandle handle = OpenDirectory(folder, LinkPolicy::Follow);
    if (!handle.IsOpen()) {
        return;
    }
    for (const std::string& name : ReadFolder(std::move(handle)).files) {
        if (Matches(pattern, name)) {
            SendHit(folder, name);
        }
    }
}

// Recursion depth is bounded: a folder is opened by its full path, which the system refuses
// beyond PATH_MAX characters.
void CMailboxSearch::Visit(const std::string& folder, DirectoryHandle handle,
                           const std::string& pattern) {
    const FolderEntries entries = ReadFolder(std::move(handle));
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
        DirectoryHandle child = OpenDirectory(path, LinkPolicy::NoFollow);
        if (!child.IsOpen()) {
            continue;  // unreadable, or replaced by a link since it was listed
        }
        FileIdentity identity;
        // Another file system is a drive of its own; a folder seen before (a bind mount of an
        // ancestor) would loop.
        if (!GetIdentity(child, identity) || identity.device != m_rootDevice ||
            !m_visited.insert(identity).second) {
            continue;
        }
        Visit(path, std::move(child), pattern);
    }
}

void CMailboxSearch::SendHit(const std::string& folder, const std::string& name) {
    // An index file holds headers only; offering it would only lead to an empty recovery.
    if (IsIndexFileName(name)) {
        return;
    }
    FindHit hit{name, {}, JoinPath(folder, name)};
    const FileHandle file = OpenFile(hit.path, OpenKind::Raw);
    if (file.IsOpen()) {
        hit.sizeText = FormatFileSize(FileSize(file));
    }
    if (m_sink != nullptr) {
        m_sink->OnHit(hit);
    }
}
