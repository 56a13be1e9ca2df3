#include "engine/profiles/ProfileSearch.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <set>
#include <string_view>

#include "engine/platform/Directory.h"
#include "engine/platform/FileIo.h"
#include "engine/profiles/CIniReader.h"
#include "engine/profiles/ProfileDiscovery.h"

namespace {

constexpr char kSeparator = '/';
constexpr std::string_view kNotListed = "profile not listed in profiles.ini";
constexpr std::string_view kInstallsOnly = "named only in installs.ini";

// Folders of a disk's root that hold programs, never profiles: walking them costs minutes on a
// Windows disk and finds nothing.
constexpr std::array<std::string_view, 12> kSystemTopFolders = {
    "Windows", "Program Files", "Program Files (x86)",
    "proc",    "sys",           "dev",
    "usr",     "bin",           "sbin",
    "lib",     "lib64",         "boot"};

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           EqualsIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

std::string Join(const std::string& folder, std::string_view name) {
    return folder.empty() || folder.back() == kSeparator ? folder + std::string(name)
                                                         : folder + kSeparator + std::string(name);
}

std::vector<std::string_view> Components(std::string_view path) {
    std::vector<std::string_view> out;
    while (!path.empty()) {
        const size_t slash = path.find(kSeparator);
        if (slash != 0) {
            out.push_back(path.substr(0, slash));
        }
        if (slash == std::string_view::npos) {
            break;
        }
        path.remove_prefix(slash + 1);
    }
    return out;
}

// True when folder (a profile's Mail/ or ImapMail/) holds a .msf index in it or one level down.
bool HoldsIndexFiles(const std::string& folder, int levels) {
    std::vector<DirectoryEntry> entries;
    if (!ListDirectory(folder, entries)) {
        return false;
    }
    for (const DirectoryEntry& entry : entries) {
        if (entry.kind == EntryKind::File && EndsWithIgnoringCase(entry.name, ".msf")) {
            return true;
        }
    }
    if (levels > 0) {
        for (const DirectoryEntry& entry : entries) {
            if (entry.kind == EntryKind::Folder && !entry.isLink &&
                HoldsIndexFiles(Join(folder, entry.name), levels - 1)) {
                return true;
            }
        }
    }
    return false;
}

// The walk, as a small class: the request, the sink and what was found so far.
class CProfileWalk {
public:
    CProfileWalk(const ProfileSearchRequest& request, ProgressSink* progress)
        : m_request(request), m_progress(progress) {}

    ProfileSearchResult Run() {
        ProfileSearchResult result;
        DirectoryHandle root = OpenDirectory(m_request.root, LinkPolicy::Follow);
        FileIdentity identity;
        if (!root.IsOpen() || !GetIdentity(root, identity)) {
            result.error = OpenFailureText(m_request.root, errno != 0 ? errno : ENOENT);
            return result;
        }
        m_device = identity.device;
        Visit(m_request.root, std::move(root), 0);
        result.profiles = std::move(m_profiles);
        // An install's default that profiles.ini names already, or that is gone, adds nothing.
        for (Candidate& install : m_installsOnly) {
            if (IdentityOfPath(install.profile.directory, install.identity) &&
                m_listed.insert(install.identity).second) {
                result.profiles.push_back(std::move(install.profile));
            }
        }
        for (Candidate& orphan : m_orphans) {
            if (m_listed.count(orphan.identity) == 0) {
                result.profiles.push_back(std::move(orphan.profile));
            }
        }
        result.stopped = m_stopped;
        return result;
    }

private:
    struct Candidate {
        FileIdentity identity;
        FoundProfile profile;
    };

    [[nodiscard]] bool StopRequested() {
        m_stopped = m_stopped || (m_progress != nullptr && m_progress->StopRequested());
        return m_stopped;
    }

    // The user a path below the root belongs to.
    [[nodiscard]] std::string UserOf(const std::string& path) const {
        const std::string_view relative =
            std::string_view(path).substr(std::min(path.size(), m_request.root.size()));
        const std::vector<std::string_view> parts = Components(relative);
        const std::vector<std::string_view> rootParts = Components(m_request.root);
        const std::string rootName =
            rootParts.empty() ? std::string() : std::string(rootParts.back());
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            if (EqualsIgnoringCase(parts[i], "Users") || parts[i] == "home" ||
                EqualsIgnoringCase(parts[i], "Documents and Settings")) {
                return std::string(parts[i + 1]);
            }
        }
        // The root is a users folder ("/home": ann/.thunderbird) or a user's own ("/home/ann":
        // .thunderbird, snap, AppData): the user is the folder holding Thunderbird's.
        for (size_t i = 0; i < parts.size(); ++i) {
            if (parts[i] == ".thunderbird" || parts[i] == "snap" || parts[i] == ".var" ||
                EqualsIgnoringCase(parts[i], "AppData")) {
                return i == 0 ? rootName : std::string(parts[i - 1]);
            }
        }
        return {};  // a folder of no known user's layout (a backup copied anywhere)
    }

    void Visit(const std::string& folder, DirectoryHandle handle, int depth) {
        if (StopRequested()) {
            return;
        }
        std::vector<DirectoryEntry> entries;
        if (!ReadDirectory(std::move(handle), entries)) {
            return;  // a folder that cannot be read holds nothing we can show
        }
        std::sort(entries.begin(), entries.end(),
                  [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
        const auto has = [&entries](std::string_view name, EntryKind kind) {
            return std::any_of(entries.begin(), entries.end(), [&](const DirectoryEntry& e) {
                return e.kind == kind && !e.isLink && e.name == name;
            });
        };
        if (has("profiles.ini", EntryKind::File)) {
            ReadProfilesIni(folder);
        }
        if (has("installs.ini", EntryKind::File)) {
            ReadInstallsIni(folder);
        }
        const bool hasMail = has("Mail", EntryKind::Folder);
        const bool hasImap = has("ImapMail", EntryKind::Folder);
        if (hasMail || hasImap) {
            if (has("prefs.js", EntryKind::File) ||
                (hasMail && HoldsIndexFiles(Join(folder, "Mail"), 2)) ||
                (hasImap && HoldsIndexFiles(Join(folder, "ImapMail"), 2))) {
                NoteProfileFolder(folder);
                return;  // a profile's own folders hold no other profile
            }
        }
        if (depth >= m_request.maxDepth) {
            return;
        }
        std::vector<const DirectoryEntry*> folders;
        for (const DirectoryEntry& entry : entries) {
            if (entry.kind == EntryKind::Folder && !entry.isLink &&
                !(depth == 0 && std::find(kSystemTopFolders.begin(), kSystemTopFolders.end(),
                                          entry.name) != kSystemTopFolders.end())) {
                folders.push_back(&entry);
            }
        }
        for (size_t i = 0; i < folders.size(); ++i) {
            if (StopRequested()) {
                return;
            }
            if (depth == 0 && m_progress != nullptr) {
                m_progress->OnProgress(static_cast<int>(i * 100 / folders.size()));
            }
            const std::string path = Join(folder, folders[i]->name);
            DirectoryHandle child = OpenDirectory(path, LinkPolicy::NoFollow);
            FileIdentity identity;
            // Another file system below the root is a drive of its own (or /proc).
            if (!child.IsOpen() || !GetIdentity(child, identity) || identity.device != m_device ||
                !m_walked.insert(identity).second) {
                continue;
            }
            Visit(path, std::move(child), depth + 1);
        }
    }

    void ReadProfilesIni(const std::string& folder) {
        const std::string user = UserOf(folder);
        for (ThunderbirdProfile& profile : LoadProfiles(folder)) {
            FileIdentity identity;
            if (!profile.directory.empty() && IdentityOfPath(profile.directory, identity)) {
                m_listed.insert(identity);
            }
            FoundProfile found;
            found.user = user;
            found.name = std::move(profile.name);
            found.directory = std::move(profile.directory);
            found.isDefault = profile.isDefault;
            m_profiles.push_back(std::move(found));
        }
    }

    // installs.ini names each install's default profile ("Default=Profiles/x.default-release");
    // one whose profiles.ini was lost is still found through it.
    void ReadInstallsIni(const std::string& folder) {
        CIniReader reader;
        reader.SetFile(Join(folder, "installs.ini"));
        for (const CIniReader::Section& section : reader.GetSections()) {
            for (const std::string& line : section.lines) {
                if (line.rfind("Default=", 0) != 0 || line.size() == 8) {
                    continue;
                }
                const std::string value = line.substr(8);
                // A value starting with a separator or a drive is absolute.
                const bool absolute =
                    value.front() == kSeparator || (value.size() > 1 && value[1] == ':');
                FoundProfile found;
                found.user = UserOf(folder);
                found.directory = absolute ? value : Join(folder, value);
                const std::vector<std::string_view> parts = Components(value);
                found.name = parts.empty() ? value : std::string(parts.back());
                found.source = FoundProfile::Source::InstallsIni;
                found.note = std::string(kInstallsOnly);
                m_installsOnly.push_back({{}, std::move(found)});
            }
        }
    }

    void NoteProfileFolder(const std::string& folder) {
        FileIdentity identity;
        if (!IdentityOfPath(folder, identity)) {
            return;
        }
        FoundProfile found;
        found.user = UserOf(folder);
        const std::vector<std::string_view> parts = Components(folder);
        found.name = parts.empty() ? folder : std::string(parts.back());
        found.directory = folder;
        found.source = FoundProfile::Source::Orphan;
        found.note = std::string(kNotListed);
        m_orphans.push_back({identity, std::move(found)});
    }

    const ProfileSearchRequest& m_request;
    ProgressSink* m_progress;
    uint64_t m_device = 0;
    bool m_stopped = false;
    std::set<FileIdentity> m_walked;
    std::set<FileIdentity> m_listed;       // folders some profiles.ini names
    std::vector<FoundProfile> m_profiles;  // named in a profiles.ini
    std::vector<Candidate> m_installsOnly;
    std::vector<Candidate> m_orphans;
};

}  // namespace

ProfileSearchResult SearchProfiles(const ProfileSearchRequest& request, ProgressSink* progress) {
    errno = 0;
    return CProfileWalk(request, progress).Run();
}
