#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/indexes/RebuiltMessage.h"
#include "engine/indexes/SearchDatabase.h"
#include "engine/mime/CMessageSummary.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::CTempDir;
using testing_support::FixturePath;
using testing_support::ReadFile;
using testing_support::RowName;

struct UriCase {
    const char* name;
    const char* uri;
    const char* folder;
};

const UriCase kUriCases[] = {
    {"LocalFolder", "mailbox://nobody@Local%20Folders/Inbox", "Mail/Local Folders/Inbox"},
    {"Subfolder", "mailbox://nobody@Local%20Folders/Inbox/Work",
     "Mail/Local Folders/Inbox.sbd/Work"},
    {"ImapFolder", "imap://me%40example.org@mail.example.org/INBOX",
     "ImapMail/mail.example.org/INBOX"},
    {"DotDotNeverLeavesTheProfile", "mailbox://nobody@Local%20Folders/../../etc", ""},
    {"EscapedSlashNeverMakesAFolder", "mailbox://nobody@Local%20Folders/a%2Fb", ""},
    {"NoFolder", "mailbox://nobody@Local%20Folders", ""},
};

class FolderUris : public testing::TestWithParam<UriCase> {};

TEST_P(FolderUris, MapToProfileFolders) {
    EXPECT_EQ(FolderPathOfUri(GetParam().uri), GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(SearchDatabase, FolderUris, testing::ValuesIn(kUriCases), RowName());

TEST(RebuiltMessage, ReadsBackAsTheTextItWasBuiltFrom) {
    SearchIndexedMessage message;
    message.author = "Chlo\xC3\xA9 Dubois <chloe@example.fr>";
    message.recipients = "Ann <ann@example.org>, \xC3\x85sa <asa@example.se>";
    message.subject = "R\xC3\xA9union: " + std::string(80, 'x');
    message.messageId = "<id@example>";
    message.date = 1709307000;
    message.body = "First line \nsecond = line\n" + std::string(200, 'y') + "\n";
    message.attachmentNames = {"plan.pdf"};
    const std::string eml = RebuildMessage(message);
    EXPECT_TRUE(eml.starts_with("X-Mailvane-Rebuilt: search-index\r\n"));
    for (size_t at = 0, next = 0; at < eml.size(); at = next + 2) {
        next = eml.find("\r\n", at);
        ASSERT_NE(next, std::string::npos);
        EXPECT_LE(next - at, 78u) << eml.substr(at, next - at);
    }
    CMessageSummary summary;
    summary.LoadBytes(eml, SummaryMode::Light);
    EXPECT_EQ(summary.SubjectText(), message.subject);
    EXPECT_EQ(summary.FromText(), message.author);
    EXPECT_EQ(summary.ToText(), message.recipients);
    EXPECT_EQ(summary.DateText(), "Fri, 01 Mar 2024 15:30:00 +0000");
    summary.LoadBytes(eml, SummaryMode::Full);
    EXPECT_NE(summary.PlainBody().find("First line \r\nsecond = line\r\n" + std::string(200, 'y')),
              std::string::npos);
    EXPECT_NE(summary.PlainBody().find("plan.pdf"), std::string::npos);
}

TEST(SearchDatabase, BuildWithoutSqliteSaysSo) {
    if (SearchDatabaseAvailable()) {
        GTEST_SKIP() << "this build reads search databases";
    }
    const SearchDatabase db =
        ReadSearchDatabase(FixturePath("indexes/profile/global-messages-db.sqlite").string());
    EXPECT_FALSE(db.ok);
    EXPECT_EQ(db.reason, "reading Thunderbird's search database is not available in this build");
}

class ThunderbirdSearchDatabase : public testing::Test {
protected:
    void SetUp() override {
        if (!SearchDatabaseAvailable()) {
            GTEST_SKIP() << "this build has no SQLite (the Windows cross-build)";
        }
        std::filesystem::copy(FixturePath("indexes/profile"), m_dir.Path() / "profile",
                              std::filesystem::copy_options::recursive);
        m_profile = (m_dir.Path() / "profile").string();
    }

    CTempDir m_dir;
    std::string m_profile;
};

TEST_F(ThunderbirdSearchDatabase, RebuildsEveryMessageOfAGoneMailbox) {
    const std::string inbox = m_profile + "/Mail/Local Folders/Inbox";
    std::filesystem::remove(inbox);
    const SearchDatabase db = ReadSearchDatabase(SearchDatabasePathIn(m_profile));
    ASSERT_TRUE(db.ok) << db.reason;
    ASSERT_EQ(db.messages.size(), 39u);
    std::string databasePath;
    std::string folder;
    ASSERT_TRUE(FindSearchDatabaseFor(inbox, databasePath, folder));
    EXPECT_EQ(folder, "Mail/Local Folders/Inbox");
    const std::vector<size_t> missing = MissingFromMailbox(db, folder, {});
    ASSERT_EQ(missing.size(), 31u);

    const std::string root = (m_dir.Path() / "out").string();
    const RebuiltSaveResult saved = SaveRebuiltMessages(db, missing, folder, root);
    ASSERT_TRUE(saved.ok) << saved.reason;
    EXPECT_EQ(saved.written, 31u);
    EXPECT_EQ(saved.folder, root + "/Local Folders/Inbox (rebuilt from search index)");
    CMessageSummary summary;
    for (size_t n = 0; n < missing.size(); ++n) {
        const SearchIndexedMessage& message = db.messages[missing[n]];
        const std::string eml = ReadFile(saved.folder + "/" + std::to_string(n) + ".eml");
        EXPECT_NE(eml.find("X-Mailvane-Rebuilt: search-index\r\n"), std::string::npos);
        summary.LoadBytes(eml, SummaryMode::Light);
        EXPECT_EQ(summary.SubjectText(), message.subject);
        summary.LoadBytes(eml, SummaryMode::Full);
        ASSERT_FALSE(message.body.empty()) << message.messageId;
        std::string plain = summary.PlainBody();
        std::erase(plain, '\r');  // the database keeps LF, the .eml has CR LF
        EXPECT_NE(plain.find(message.body.substr(0, 200)), std::string::npos) << message.messageId;
    }
    // A second save into the same root takes the next free folder name.
    const RebuiltSaveResult again = SaveRebuiltMessages(db, missing, folder, root);
    EXPECT_EQ(again.folder, saved.folder + " (2)");
}

TEST_F(ThunderbirdSearchDatabase, IntactMailboxNeedsNothingRebuilt) {
    const SearchDatabase db = ReadSearchDatabase(SearchDatabasePathIn(m_profile));
    ASSERT_TRUE(db.ok) << db.reason;
    std::vector<MailboxEntry> work;
    for (const SearchIndexedMessage& message : db.messages) {
        if (FolderPathOfUri(message.folderUri) == "Mail/Local Folders/Inbox.sbd/Work") {
            work.push_back({0, message.messageId, {}});
        }
    }
    EXPECT_EQ(work.size(), 8u);
    EXPECT_TRUE(MissingFromMailbox(db, "Mail/Local Folders/Inbox.sbd/Work", work).empty());
    const SearchIndexedMessage& first = db.messages.front();
    EXPECT_FALSE(first.author.ends_with(" undefined"));  // Thunderbird's own suffix goes
}

TEST_F(ThunderbirdSearchDatabase, PathCharactersNeverChangeTheOpen) {
    // "?", "#" and "%" in a path would add or change URI parameters if passed as they stand.
    const std::filesystem::path odd = m_dir.Path() / "a?mode=rwc#x%20y";
    std::filesystem::create_directories(odd);
    const std::filesystem::path copy = odd / "global-messages-db.sqlite";
    std::filesystem::copy_file(SearchDatabasePathIn(m_profile), copy);
    const std::string before = ReadFile(copy);
    const SearchDatabase db = ReadSearchDatabase(copy.string());
    ASSERT_TRUE(db.ok) << db.reason;
    EXPECT_EQ(db.messages.size(), 39u);
    EXPECT_EQ(ReadFile(copy), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(odd), {}), 1);

    const SearchDatabase missing = ReadSearchDatabase((odd / "missing.sqlite").string());
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(std::filesystem::exists(odd / "missing.sqlite"));
    const SearchDatabase notOne =
        ReadSearchDatabase(FixturePath("indexes/profile/Mail/Local Folders/Inbox.msf").string());
    EXPECT_FALSE(notOne.ok);
    EXPECT_NE(notOne.reason.find("not a Thunderbird search database"), std::string::npos)
        << notOne.reason;
}

}  // namespace
