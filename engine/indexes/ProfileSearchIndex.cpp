#include "engine/indexes/ProfileSearchIndex.h"

#include <new>

void ProfileSearchIndex::Load() {
    std::lock_guard guard(m_lock);
    if (m_loaded) {
        return;
    }
    m_loaded = true;
    m_keys = ReadSearchDatabase(m_path, SearchRead::KeysOnly);
    try {
        // Folder URIs repeat for every message: each is turned into a path once.
        std::map<std::string, std::string, std::less<>> pathOfUri;
        for (size_t i = 0; i < m_keys.messages.size(); ++i) {
            const SearchIndexedMessage& message = m_keys.messages[i];
            if (message.deleted) {
                continue;
            }
            auto known = pathOfUri.find(message.folderUri);
            if (known == pathOfUri.end()) {
                known =
                    pathOfUri.emplace(message.folderUri, FolderPathOfUri(message.folderUri)).first;
            }
            if (!known->second.empty()) {
                m_byFolder[known->second].push_back(i);
            }
        }
    } catch (const std::bad_alloc&) {
        m_byFolder.clear();
        m_keys = {};
        m_keys.reason = "not enough memory to read " + m_path;
    }
}

const SearchDatabase& ProfileSearchIndex::Keys() {
    Load();
    return m_keys;
}

const std::vector<size_t>& ProfileSearchIndex::MessagesIn(std::string_view relativeFolder) {
    Load();
    static const std::vector<size_t> kNone;
    const auto found = m_byFolder.find(relativeFolder);
    return found == m_byFolder.end() ? kNone : found->second;
}
