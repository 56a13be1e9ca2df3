#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Thunderbird's search database (global-messages-db.sqlite): for each message it indexed, its
// folder, its message key, Message-ID and date (table messages), and its text: body, subject,
// attachment names, author and recipients (table messagesText_content). When a mailbox is
// lost, this is often the only place its messages' text survives.
//
// The database is opened read-only and immutable through SQLite and never written; every
// query is fixed text (nothing read from a file or typed by the user becomes SQL). Builds
// without SQLite (the Windows cross-build) have no reader: SearchDatabaseAvailable() is false
// and ReadSearchDatabase says so. Nothing here throws. Call on a worker: a large database
// takes a while.

struct SearchIndexedMessage {
    int64_t id = 0;          // the database's own id of the message
    std::string folderUri;   // "mailbox://nobody@Local%20Folders/Inbox"; empty when unknown
    int64_t messageKey = 0;  // the message's row id in its folder's .msf index
    std::string messageId;   // without angle brackets
    int64_t date = 0;        // seconds since 1970 UTC
    bool deleted = false;    // deleted in Thunderbird, waiting to leave the database
    std::string subject;
    std::string author;      // "Name <address>"
    std::string recipients;  // "Name <address>, ..."
    std::string body;        // the text of the message, without formatting
    std::vector<std::string> attachmentNames;
};

struct SearchDatabase {
    bool ok = false;
    std::string reason;                          // why it could not be read, in words
    std::vector<SearchIndexedMessage> messages;  // by folder, then message key
};

// False in a build without SQLite.
[[nodiscard]] bool SearchDatabaseAvailable();

enum class SearchRead {
    WithText,  // every column: for rebuilding messages
    KeysOnly,  // folder, key, Message-ID, date and deleted flag: for telling which are known
};

// Reads the database at path.
[[nodiscard]] SearchDatabase ReadSearchDatabase(const std::string& path,
                                                SearchRead what = SearchRead::WithText);

// Fills the texts (subject, author, recipients, body, attachment names) of messages read with
// SearchRead::KeysOnly from the database at path, by their ids: the few messages a folder lost
// need their text, the whole database's text does not fit in memory. False with the reason
// when the database cannot be read; a message the database holds no text of keeps empty texts.
[[nodiscard]] bool ReadMessageTexts(const std::string& path,
                                    std::vector<SearchIndexedMessage>& messages,
                                    std::string& reason);

// The folders (profile-relative paths, see FolderPathOfUri) the database at path holds
// messages of that were not deleted, each once; empty when it cannot be read. One small query,
// for the folder tree: far cheaper than reading the messages' keys.
[[nodiscard]] std::vector<std::string> FoldersWithMessages(const std::string& path);

// The profile-relative folder a mailbox URI names: "mailbox://nobody@Local%20Folders/Inbox/Work"
// → "Mail/Local Folders/Inbox.sbd/Work", "imap://me@mail.example.org/INBOX" →
// "ImapMail/mail.example.org/INBOX" (percent escapes decoded). Empty when the URI has no
// folder or would leave the profile ("..").
[[nodiscard]] std::string FolderPathOfUri(std::string_view uri);

// The search database file of a profile folder.
[[nodiscard]] std::string SearchDatabasePathIn(const std::string& profileFolder);

// The search database of the profile holding the mailbox at mailboxPath, found by walking up
// its folders (a few levels at most), and the mailbox's path below the profile
// ("Mail/Local Folders/Inbox"). False when no folder above holds one.
[[nodiscard]] bool FindSearchDatabaseFor(const std::string& mailboxPath, std::string& databasePath,
                                         std::string& relativeFolder);
