#pragma once

#include <atomic>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "engine/base/Sinks.h"
#include "engine/platform/Directory.h"

// One row of the search dialog's result list.
struct FindHit {
    std::string name;      // "File Name": the file's name
    std::string sizeText;  // "Size": FormatFileSize of its size; empty when it cannot be opened
    std::string path;      // "Path": the file's full path
};

// What the search dialog lists when it opens: Outlook Express identity files in the local
// application-data folder ($XDG_DATA_HOME when absolute, else $HOME/.local/share) followed by
// "/Identities", listed with ListMatches and IdentityFilePattern. Empty when neither is set.
[[nodiscard]] std::string IdentityFilesFolder();
inline constexpr const char* IdentityFilePattern = "*.DBX";

// The search dialog's walk over a drive, without any window: it finds the files whose names
// match a pattern and reports them to a sink, from the searching thread:
//   OnHit(hit)        a matching file, to append as a row (valid during the call)
//   OnFolder(folder)  the folder now being walked (UTF-8), for the current-folder label
//
// Use: construct with the sink (or none); on the worker thread run Search(root,
// PatternFor(text)); from any thread RequestStop() ends a run early (the rows already reported
// stay with the receiver), as does the sink's StopRequested. The flag stays raised until
// ResetStop(), which the dialog calls before it starts the next run. One run at a time per
// object.
//
// Patterns are those of a Windows file search: '*' stands for any run of characters, '?' for one
// character, a trailing ".*" after a '*' also matches names without a dot, and everything else
// matches itself. Names are compared byte for byte, case-sensitively, as Linux file systems
// compare them.
class CMailboxSearch {
public:
    explicit CMailboxSearch(SearchSink* sink) : m_sink(sink) {}

    // The pattern searched for an entered text: the text followed by "*.*", so every name that
    // begins with the text matches (the text itself included).
    [[nodiscard]] static std::string PatternFor(std::string_view text);
    [[nodiscard]] static bool Matches(std::string_view pattern, std::string_view name);

    // Lists root's own matches, then walks root depth first: for each subfolder in name order,
    // its matches and then its subfolders. The walk stays on root's file system (other mounts are
    // drives of their own), never follows a symbolic link, walks each folder once, and skips
    // folders it cannot read. Only regular files are reported, never index files (*.msf).
    void Search(const std::string& root, const std::string& pattern);
    // Reports the matching regular files directly in folder, in name order, without walking
    // further and without looking at the stop flag.
    void ListMatches(const std::string& folder, const std::string& pattern);

    void RequestStop() { m_stop.store(true); }
    void ResetStop() { m_stop.store(false); }
    [[nodiscard]] bool StopRequested() const {
        return m_stop.load() || (m_sink != nullptr && m_sink->StopRequested());
    }

private:
    void Visit(const std::string& folder, DirectoryHandle handle, const std::string& pattern);
    void SendHit(const std::string& folder, const std::string& name);

    SearchSink* m_sink;
    std::atomic<bool> m_stop{false};
    uint64_t m_rootDevice = 0;
    std::set<FileIdentity> m_visited;
};
