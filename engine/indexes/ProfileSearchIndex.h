#pragma once

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/indexes/SearchDatabase.h"

// One profile's search database, read once and shared: every folder opened or saved from the
// profile asks it which messages Thunderbird indexed there, and only the first ask reads the
// file. Only the keys are held (folder, key, Message-ID, date, deleted flag): the texts of the
// messages a folder lost are read when that folder is listed or saved (ReadMessageTexts), so
// memory follows what was lost, not the size of the database.
//
// Made on the GUI thread (it reads nothing), then used from any thread: the first call of Keys
// or MessagesIn reads the database on the calling thread (a worker's work), later calls wait
// for that read and share its result. Nothing here throws.
class ProfileSearchIndex {
public:
    explicit ProfileSearchIndex(std::string databasePath) : m_path(std::move(databasePath)) {}
    ProfileSearchIndex(const ProfileSearchIndex&) = delete;
    ProfileSearchIndex& operator=(const ProfileSearchIndex&) = delete;

    [[nodiscard]] const std::string& Path() const { return m_path; }
    // The keys of every message, read with SearchRead::KeysOnly; ok false (with the reason)
    // when the database cannot be read.
    [[nodiscard]] const SearchDatabase& Keys();
    // The messages (indexes into Keys().messages) of the folder at relativeFolder
    // ("Mail/Local Folders/Inbox", see FolderPathOfUri), deleted ones left out, in database
    // order; empty when it has none.
    [[nodiscard]] const std::vector<size_t>& MessagesIn(std::string_view relativeFolder);

private:
    void Load();

    const std::string m_path;
    std::mutex m_lock;
    bool m_loaded = false;
    SearchDatabase m_keys;
    std::map<std::string, std::vector<size_t>, std::less<>> m_byFolder;
};
