/*
 * Reads Thunderbird's search database through SQLite and turns its folder URIs into
 * profile-relative paths. The public functions each wrap a reader from the anonymous namespace in
 * a try that turns std::bad_alloc into a reason or an empty result; without MAILVANE_HAVE_SQLITE
 * they compile to stubs that report the reader as unavailable. The readers share Database and
 * Statement, which own the SQLite handle and statement and release them on scope exit, so every
 * early return closes both. A caller can read keys with SearchRead::KeysOnly and then fill texts
 * for a few messages with ReadMessageTexts, which matches rows by the ids the first read returned.
 */
#include "engine/indexes/SearchDatabase.h"

#include <algorithm>
#include <new>
#include <unordered_map>

#include "engine/base/NumberText.h"
#include "engine/platform/Directory.h"

#ifdef MAILVANE_HAVE_SQLITE
#include <sqlite3.h>
#endif

namespace {

// Decodes %XX only when both following characters are hex digits; anything else, such as a
// trailing "100%", is kept literally. "Local%20Folders" becomes "Local Folders". Decoded bytes may
// be "/" or NUL, which is why FolderPathOfUri checks names after decoding, not before.
std::string PercentDecode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
            HexDigitValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

#ifdef MAILVANE_HAVE_SQLITE

// An SQLite URI for path: every byte but the unreserved ones and "/" percent-encoded, so no
// name ("?", "#", "%") can add or change a URI parameter.
std::string ImmutableUri(const std::string& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char c : path) {
        // The unsigned byte picks the two hex digits, so a UTF-8 byte such as 0xC3 becomes "%C3"
        // and a space becomes "%20".
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0xF];
        }
    }
    // immutable: SQLite takes no lock and reads no journal, so neither a running Thunderbird
    // nor a read-only disk stands in the way, and nothing is ever written beside the file.
    return uri + "?immutable=1";
}

// sqlite3_column_text is called before sqlite3_column_bytes so the byte count is that of the UTF-8
// text just fetched; taking the length from the count keeps embedded NULs. A NULL column gives an
// empty string.
std::string ColumnText(sqlite3_stmt* statement, int column) {
    const unsigned char* text = sqlite3_column_text(statement, column);
    const int bytes = sqlite3_column_bytes(statement, column);
    return text != nullptr && bytes > 0
               ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes))
               : std::string();
}

// Thunderbird ends some author and recipient texts with a literal " undefined".
std::string WithoutUndefined(std::string text) {
    // Only one trailing occurrence is cut: "Ann <a@b> undefined" becomes "Ann <a@b>".
    constexpr std::string_view kUndefined = " undefined";
    if (std::string_view(text).ends_with(kUndefined)) {
        text.resize(text.size() - kUndefined.size());
    }
    return text;
}

// Names are newline-separated; empty pieces are dropped, so "a.pdf\n\nb.png\n" gives {"a.pdf",
// "b.png"}.
std::vector<std::string> SplitNames(const std::string& names) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < names.size()) {
        size_t end = names.find('\n', at);
        end = end == std::string::npos ? names.size() : end;
        if (end > at) {
            out.push_back(names.substr(at, end - at));
        }
        at = end + 1;
    }
    return out;
}

// The texts of one message from the full-text content table, by the message's id.
void TakeTexts(sqlite3_stmt* row, int first, SearchIndexedMessage& message) {
    // Reads five consecutive columns from first: body, subject, attachment names, author,
    // recipients. Both text queries must list the content columns in this order; ReadInto passes 6
    // and ReadTextsInto passes 0.
    message.body = ColumnText(row, first);
    message.subject = ColumnText(row, first + 1);
    message.attachmentNames = SplitNames(ColumnText(row, first + 2));
    message.author = WithoutUndefined(ColumnText(row, first + 3));
    message.recipients = WithoutUndefined(ColumnText(row, first + 4));
}

class Database {
public:
    // sqlite3_close accepts a null handle, so an object whose Open was never called or failed
    // before allocating is destroyed without harm.
    ~Database() { sqlite3_close(m_db); }
    bool Open(const std::string& path, std::string& reason) {
        // On failure SQLite usually still returns a handle holding the error message, which Error
        // reads and the destructor closes; a null handle means it could not allocate, hence "out
        // of memory".
        const int rc = sqlite3_open_v2(ImmutableUri(path).c_str(), &m_db,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
        if (rc != SQLITE_OK) {
            reason = "cannot open " + path + ": " + Error();
            return false;
        }
        return true;
    }
    sqlite3* Handle() const { return m_db; }
    std::string Error() const { return m_db != nullptr ? sqlite3_errmsg(m_db) : "out of memory"; }

private:
    sqlite3* m_db = nullptr;
};

class Statement {
public:
    ~Statement() { sqlite3_finalize(m_statement); }
    bool Prepare(const Database& db, const char* sql) {
        return sqlite3_prepare_v2(db.Handle(), sql, -1, &m_statement, nullptr) == SQLITE_OK;
    }
    sqlite3_stmt* Get() const { return m_statement; }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// Works in two passes: first a map from folder id to URI, then the messages, looking each folder
// up in the map. out.ok becomes true only after the last row; an error partway leaves the rows
// read so far with ok false and a reason.
void ReadInto(const std::string& path, SearchRead what, SearchDatabase& out) {
    Database db;
    if (!db.Open(path, out.reason)) {
        return;
    }
    std::unordered_map<int64_t, std::string> folders;
    {
        Statement query;
        if (!query.Prepare(db, "SELECT id, folderURI FROM folderLocations")) {
            out.reason = path + ": not a Thunderbird search database (" + db.Error() + ")";
            return;
        }
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(query.Get())) == SQLITE_ROW) {
            folders[sqlite3_column_int64(query.Get(), 0)] = ColumnText(query.Get(), 1);
        }
        if (rc != SQLITE_DONE) {
            out.reason = path + ": " + db.Error();
            return;
        }
    }
    // Fixed queries: nothing from the file or the user becomes SQL.
    const char* sql = what == SearchRead::WithText
                          ? "SELECT m.id, m.folderID, m.messageKey, m.date, m.headerMessageID, "
                            "m.deleted, c.c0body, c.c1subject, c.c2attachmentNames, c.c3author, "
                            "c.c4recipients FROM messages m "
                            "LEFT JOIN messagesText_content c ON c.docid = m.id "
                            "ORDER BY m.folderID, m.messageKey, m.id"
                          : "SELECT id, folderID, messageKey, date, headerMessageID, deleted "
                            "FROM messages ORDER BY folderID, messageKey, id";
    Statement query;
    if (!query.Prepare(db, sql)) {
        out.reason = path + ": not a Thunderbird search database (" + db.Error() + ")";
        return;
    }
    sqlite3_stmt* row = query.Get();
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(row)) == SQLITE_ROW) {
        SearchIndexedMessage message;
        message.id = sqlite3_column_int64(row, 0);
        // A NULL or unknown folderID leaves folderUri empty rather than failing the read.
        if (sqlite3_column_type(row, 1) != SQLITE_NULL) {
            const auto folder = folders.find(sqlite3_column_int64(row, 1));
            if (folder != folders.end()) {
                message.folderUri = folder->second;
            }
        }
        message.messageKey = sqlite3_column_int64(row, 2);
        // Integer division drops the sub-second part: 5500000 becomes 5.
        message.date = sqlite3_column_int64(row, 3) / 1000000;  // stored in microseconds
        message.messageId = ColumnText(row, 4);
        message.deleted = sqlite3_column_int64(row, 5) != 0;
        // The KeysOnly query returns only six columns, so TakeTexts must not run on it.
        if (what == SearchRead::KeysOnly) {
            out.messages.push_back(std::move(message));
            continue;
        }
        TakeTexts(row, 6, message);
        out.messages.push_back(std::move(message));
    }
    if (rc != SQLITE_DONE) {
        out.reason = path + ": " + db.Error();
        return;
    }
    out.ok = true;
}

// One prepared statement is reset and rebound per message. A message without a content row
// (SQLITE_DONE) keeps its texts unchanged; a step error returns false with earlier messages
// already filled.
bool ReadTextsInto(const std::string& path, std::vector<SearchIndexedMessage>& messages,
                   std::string& reason) {
    Database db;
    if (!db.Open(path, reason)) {
        return false;
    }
    Statement query;
    // The id is bound, never pasted in: the SQL stays fixed text.
    if (!query.Prepare(db,
                       "SELECT c0body, c1subject, c2attachmentNames, c3author, c4recipients "
                       "FROM messagesText_content WHERE docid = ?1")) {
        reason = path + ": not a Thunderbird search database (" + db.Error() + ")";
        return false;
    }
    sqlite3_stmt* row = query.Get();
    for (SearchIndexedMessage& message : messages) {
        sqlite3_reset(row);
        sqlite3_bind_int64(row, 1, message.id);
        const int rc = sqlite3_step(row);
        if (rc == SQLITE_ROW) {
            TakeTexts(row, 0, message);
        } else if (rc != SQLITE_DONE) {
            reason = path + ": " + db.Error();
            return false;
        }
    }
    return true;
}

// Any open or prepare failure gives an empty list, and a step error simply ends the list. Folders
// whose messages are all deleted are left out by the query.
std::vector<std::string> FolderUrisWithMessages(const std::string& path) {
    std::vector<std::string> uris;
    Database db;
    std::string reason;
    Statement query;
    if (!db.Open(path, reason) ||
        !query.Prepare(db,
                       "SELECT folderURI FROM folderLocations f WHERE EXISTS "
                       "(SELECT 1 FROM messages m WHERE m.folderID = f.id AND m.deleted = 0) "
                       "ORDER BY id")) {
        return uris;
    }
    while (sqlite3_step(query.Get()) == SQLITE_ROW) {
        uris.push_back(ColumnText(query.Get(), 0));
    }
    return uris;
}

#endif

}  // namespace

// Several URIs can map to one path (the part before "@" is dropped), so paths are kept once, in
// the order first seen; URIs that yield no path are skipped. On bad_alloc the list is emptied
// rather than left partial.
std::vector<std::string> FoldersWithMessages(const std::string& path) {
    std::vector<std::string> folders;
#ifdef MAILVANE_HAVE_SQLITE
    try {
        for (const std::string& uri : FolderUrisWithMessages(path)) {
            std::string folder = FolderPathOfUri(uri);
            if (!folder.empty() &&
                std::find(folders.begin(), folders.end(), folder) == folders.end()) {
                folders.push_back(std::move(folder));
            }
        }
    } catch (const std::bad_alloc&) {
        folders.clear();
    }
#else
    (void)path;
#endif
    return folders;
}

bool ReadMessageTexts(const std::string& path, std::vector<SearchIndexedMessage>& messages,
                      std::string& reason) {
#ifdef MAILVANE_HAVE_SQLITE
    try {
        return ReadTextsInto(path, messages, reason);
    } catch (const std::bad_alloc&) {
        reason = "not enough memory to read " + path;
        return false;
    }
#else
    (void)path;
    (void)messages;
    reason = "reading Thunderbird's search database is not available in this build";
    return false;
#endif
}

bool SearchDatabaseAvailable() {
#ifdef MAILVANE_HAVE_SQLITE
    return true;
#else
    return false;
#endif
}

// On bad_alloc the result is reset, so partly read messages are discarded and ok stays false.
SearchDatabase ReadSearchDatabase(const std::string& path, SearchRead what) {
    SearchDatabase out;
#ifdef MAILVANE_HAVE_SQLITE
    try {
        ReadInto(path, what, out);
    } catch (const std::bad_alloc&) {
        out = {};
        out.reason = "not enough memory to read " + path;
    }
#else
    out.reason = "reading Thunderbird's search database is not available in this build";
    (void)path;
    (void)what;
#endif
    return out;
}

std::string FolderPathOfUri(std::string_view uri) {
    const size_t scheme = uri.find("://");
    if (scheme == std::string_view::npos) {
        return {};
    }
    const std::string_view kind = uri.substr(0, scheme);
    std::string_view rest = uri.substr(scheme + 3);
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) {
        return {};
    }
    std::string_view server = rest.substr(0, slash);
    if (const size_t at = server.rfind('@'); at != std::string_view::npos) {
        server = server.substr(at + 1);
    }
    std::string path = kind == "imap" ? "ImapMail/" : kind == "news" ? "News/" : "Mail/";
    std::string decodedServer = PercentDecode(server);
    auto unsafe = [](const std::string& name) {
        return name.empty() || name == "." || name == ".." ||
               name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos;
    };
    if (unsafe(decodedServer)) {
        return {};
    }
    path += decodedServer;
    std::string_view folders = rest.substr(slash + 1);
    bool first = true;
    // An empty component, as in "a//b", counts as unsafe and empties the whole result; a single
    // trailing slash ends the loop without one.
    while (!folders.empty()) {
        const size_t next = folders.find('/');
        const std::string name = PercentDecode(folders.substr(0, next));
        if (unsafe(name)) {
            return {};
        }
        // A subfolder lives in its parent's ".sbd" folder.
        path += first ? "/" : ".sbd/";
        path += name;
        first = false;
        folders = next == std::string_view::npos ? std::string_view() : folders.substr(next + 1);
    }
    return first ? std::string() : path;
}

std::string SearchDatabasePathIn(const std::string& profileFolder) {
    return profileFolder + "/global-messages-db.sqlite";
}

// Trace for "/h/prof/Mail/Local Folders/Inbox": levels cut back to ".../Local Folders", then
// ".../Mail", then "/h/prof", where the file is found; the relative folder is everything after
// that cut, "Mail/Local Folders/Inbox".
bool FindSearchDatabaseFor(const std::string& mailboxPath, std::string& databasePath,
                           std::string& relativeFolder) {
    // Mail/<server>/<folder>.sbd/... : a profile lies a few levels up; deeper folder trees are
    // rare and the walk stays short.
    constexpr int kLevels = 12;
    std::string folder = mailboxPath;
    // Trailing slashes are stripped so the first cut removes the mailbox's own name; a lone "/" is
    // kept.
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    for (int level = 0; level < kLevels; ++level) {
        const size_t slash = folder.find_last_of('/');
        // The walk stops before testing the file-system root itself, or when no slash is left.
        if (slash == std::string::npos || slash == 0) {
            return false;
        }
        folder.resize(slash);
        const std::string candidate = SearchDatabasePathIn(folder);
        if (KindOfPath(candidate) == EntryKind::File) {
            databasePath = candidate;
            // folder is always a prefix of mailboxPath, so slash indexes the untrimmed path too;
            // its trailing slashes are trimmed here separately.
            std::string relative = mailboxPath.substr(slash + 1);
            while (!relative.empty() && relative.back() == '/') {
                relative.pop_back();
            }
            relativeFolder = relative;
            return true;
        }
    }
    return false;
}
