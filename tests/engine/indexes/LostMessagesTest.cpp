#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/indexes/LostMessages.h"
#include "engine/indexes/ProfileSearchIndex.h"
#include "engine/indexes/RebuiltMessage.h"
#include "engine/mailbox/CFolderTree.h"
#include "engine/mime/CMessageSummary.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CTempDir;
using testing_support::FixturePath;
using testing_support::ReadFile;
using testing_support::RowName;

constexpr const char* kInbox = "Mail/Local Folders/Inbox";

constexpr const char* kNoSqlite = "this build has no SQLite (the Windows cross-build)";

// A copy of the committed profile (Thunderbird's Inbox and Work with their .msf files and the
// search database), changed by each case.
fs::path CopyProfile(const CTempDir& dir) {
    const fs::path profile = dir.Path() / "profile";
    fs::copy(fs::path(FixturePath("indexes/profile")), profile, fs::copy_options::recursive);
    return profile;
}

enum class Damage { None, Truncated, MailboxGone, MailboxAndIndexGone, NoSearchDatabase };

struct LossCase {
    const char* name;
    Damage damage;
    size_t indexOnly;          // lost rows the .msf speaks for
    size_t withText;           // of those, rows whose text the search database holds
    size_t onlyInSearchIndex;  // lost messages only the search database remembers
};

// The Inbox holds 31 messages; the search database indexed all of them.
const LossCase kLossCases[] = {
    {"IntactMailboxLostNothing", Damage::None, 0, 0, 0},
    {"TruncatedMailboxRowsFindTheirText", Damage::Truncated, 13, 13, 0},
    {"GoneMailboxRowsFindTheirText", Damage::MailboxGone, 31, 31, 0},
    {"WithoutItsIndexTheSearchDatabaseAloneRemembers", Damage::MailboxAndIndexGone, 0, 0, 31},
    {"WithoutSearchDatabaseRowsStayWithoutText", Damage::NoSearchDatabase, 31, 0, 0},
};

class FolderLossCases : public testing::TestWithParam<LossCase> {};

TEST_P(FolderLossCases, CountWhatEachIndexRemembers) {
    if (!SearchDatabaseAvailable()) {
        GTEST_SKIP() << kNoSqlite;
    }
    const LossCase& c = GetParam();
    CTempDir dir;
    const fs::path profile = CopyProfile(dir);
    const fs::path inbox = profile / kInbox;
    switch (c.damage) {
        case Damage::None:
            break;
        case Damage::Truncated:
            fs::resize_file(inbox, 20000);
            break;
        case Damage::MailboxAndIndexGone:
            fs::remove(profile / "Mail/Local Folders/Inbox.msf");
            [[fallthrough]];
        case Damage::MailboxGone:
        case Damage::NoSearchDatabase:
            fs::remove(inbox);
            break;
    }
    ProfileSearchIndex search((profile / "global-messages-db.sqlite").string());
    FolderLosses losses;
    std::string reason;
    ASSERT_TRUE(ReadFolderLosses(inbox.string(),
                                 c.damage == Damage::NoSearchDatabase ? nullptr : &search, kInbox,
                                 losses, reason))
        << reason;
    EXPECT_TRUE(losses.searchProblem.empty()) << losses.searchProblem;
    size_t indexOnly = 0;
    size_t withText = 0;
    size_t onlyInSearchIndex = 0;
    for (const LostMessage& lost : losses.lost) {
        indexOnly += lost.indexRow != LostMessage::kNone;
        withText += lost.indexRow != LostMessage::kNone && lost.rebuilt != LostMessage::kNone;
        onlyInSearchIndex += lost.indexRow == LostMessage::kNone;
        if (lost.rebuilt == LostMessage::kNone) {
            continue;
        }
        const SearchIndexedMessage& text = losses.rebuilt.at(lost.rebuilt);
        EXPECT_FALSE(text.subject.empty());
        EXPECT_FALSE(text.body.empty());
        if (lost.indexRow != LostMessage::kNone) {
            EXPECT_EQ(NormalizeMessageId(text.messageId),
                      NormalizeMessageId(losses.index.messages[lost.indexRow].messageId));
        }
    }
    EXPECT_EQ(indexOnly, c.indexOnly);
    EXPECT_EQ(withText, c.withText);
    EXPECT_EQ(onlyInSearchIndex, c.onlyInSearchIndex);
    // Index-only rows come first, then what only the search database remembers.
    for (size_t i = 0; i < c.indexOnly; ++i) {
        EXPECT_NE(losses.lost[i].indexRow, LostMessage::kNone) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(LostMessages, FolderLossCases, testing::ValuesIn(kLossCases), RowName());

TEST(LostMessages, AnUnreadableSearchDatabaseLeavesTheIndexRowsStandingAndSaysWhy) {
    if (!SearchDatabaseAvailable()) {
        GTEST_SKIP() << kNoSqlite;
    }
    CTempDir dir;
    const fs::path profile = CopyProfile(dir);
    fs::remove(profile / kInbox);
    dir.Write("profile/global-messages-db.sqlite", std::string(4096, 'x'));
    ProfileSearchIndex search((profile / "global-messages-db.sqlite").string());
    FolderLosses losses;
    std::string reason;
    ASSERT_TRUE(ReadFolderLosses((profile / kInbox).string(), &search, kInbox, losses, reason));
    EXPECT_FALSE(losses.searchProblem.empty());
    ASSERT_EQ(losses.lost.size(), 31u);
    for (const LostMessage& lost : losses.lost) {
        EXPECT_EQ(lost.rebuilt, LostMessage::kNone);
    }
    EXPECT_EQ(ReadFile(profile / "global-messages-db.sqlite"), std::string(4096, 'x'));
}

TEST(LostMessages, TextsAreReadByIdAndTheDatabaseIsLeftAsItWas) {
    if (!SearchDatabaseAvailable()) {
        GTEST_SKIP() << kNoSqlite;
    }
    CTempDir dir;
    const fs::path profile = CopyProfile(dir);
    const fs::path path = profile / "global-messages-db.sqlite";
    const std::string before = ReadFile(path);
    ProfileSearchIndex search(path.string());
    ASSERT_TRUE(search.Keys().ok) << search.Keys().reason;
    EXPECT_EQ(search.MessagesIn(kInbox).size(), 31u);
    EXPECT_EQ(search.MessagesIn("Mail/Local Folders/Inbox.sbd/Work").size(), 8u);
    EXPECT_TRUE(search.MessagesIn("Mail/Local Folders/Trash").empty());

    const SearchDatabase whole = ReadSearchDatabase(path.string(), SearchRead::WithText);
    ASSERT_TRUE(whole.ok);
    std::vector<SearchIndexedMessage> some = {search.Keys().messages[3],
                                              search.Keys().messages[30]};
    SearchIndexedMessage unknown;
    unknown.id = 999999;
    some.push_back(unknown);
    std::string reason;
    ASSERT_TRUE(ReadMessageTexts(path.string(), some, reason)) << reason;
    for (size_t i = 0; i < 2; ++i) {
        const SearchIndexedMessage& expected = whole.messages[i == 0 ? 3 : 30];
        EXPECT_EQ(some[i].subject, expected.subject);
        EXPECT_EQ(some[i].body, expected.body);
        EXPECT_EQ(some[i].author, expected.author);
        EXPECT_EQ(some[i].attachmentNames, expected.attachmentNames);
    }
    EXPECT_TRUE(some[2].body.empty() && some[2].subject.empty()) << "no text, no failure";
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_FALSE(fs::exists(profile / "global-messages-db.sqlite-journal"));
    EXPECT_FALSE(fs::exists(profile / "global-messages-db.sqlite-wal"));
}

TEST(LostMessages, RebuiltMessagesSaveMarkedAndWhole) {
    if (!SearchDatabaseAvailable()) {
        GTEST_SKIP() << kNoSqlite;
    }
    CTempDir dir;
    const fs::path profile = CopyProfile(dir);
    fs::remove(profile / kInbox);
    ProfileSearchIndex search((profile / "global-messages-db.sqlite").string());
    FolderLosses losses;
    std::string reason;
    ASSERT_TRUE(ReadFolderLosses((profile / kInbox).string(), &search, kInbox, losses, reason));
    const RebuiltSaveResult saved =
        SaveRebuiltMessages(losses.rebuilt, kInbox, (dir.Path() / "out").string());
    ASSERT_TRUE(saved.ok) << saved.reason;
    EXPECT_EQ(saved.written, 31u);
    EXPECT_EQ(fs::path(saved.folder).filename(), "Inbox (rebuilt from search index)");
    for (size_t n = 0; n < 31; ++n) {
        const std::string eml = ReadFile(fs::path(saved.folder) / (std::to_string(n) + ".eml"));
        EXPECT_TRUE(eml.starts_with("X-Mailvane-Rebuilt: search-index\r\n")) << n;
        CMessageSummary summary;
        summary.LoadBytes(eml, SummaryMode::Light);
        EXPECT_EQ(summary.SubjectText(), losses.rebuilt[n].subject) << n;
        summary.LoadBytes(eml, SummaryMode::Full);
        std::string plain = summary.PlainBody();
        std::erase(plain, '\r');  // the database keeps LF, the .eml has CR LF
        EXPECT_NE(plain.find(losses.rebuilt[n].body.substr(0, 100)), std::string::npos) << n;
    }
}

TEST(LostMessages, TheTreeShowsTheFoldersOnlyTheSearchIndexStillHolds) {
    if (!SearchDatabaseAvailable()) {
        GTEST_SKIP() << kNoSqlite;
    }
    CTempDir dir;
    const fs::path profile = CopyProfile(dir);
    const std::string database = (profile / "global-messages-db.sqlite").string();
    EXPECT_EQ(FoldersWithMessages(database),
              (std::vector<std::string>{kInbox, "Mail/Local Folders/Inbox.sbd/Work"}));
    // Work gone with its .msf and its folder; Inbox gone, its .msf kept.
    fs::remove_all(profile / "Mail/Local Folders/Inbox.sbd");
    fs::remove(profile / kInbox);
    CFolderTree tree;
    tree.SetIndexCheck(&IndexRemembersMessages);
    tree.SetSearchIndexFolders([&](const std::string& root) {
        EXPECT_EQ(fs::path(root), profile / "");
        // A name that would leave the source root is never followed.
        std::vector<std::string> folders = FoldersWithMessages(database);
        folders.push_back("Mail/../../etc");
        return folders;
    });
    tree.LoadFolder(profile.string());
    std::vector<std::string> lines;
    for (size_t id = 0; id < tree.ItemCount(); ++id) {
        const CFolderTree::Item& item = tree.GetItem(static_cast<CFolderTree::ItemId>(id));
        lines.push_back(tree.GetItemPath(static_cast<CFolderTree::ItemId>(id)) + " | " + item.note +
                        (item.indexOnly ? " | index-only" : ""));
    }
    const std::string note(CFolderTree::kRebuildableMailboxNote);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         " | ",
                         "Mail | ",
                         "Mail/Local Folders | ",
                         "Mail/Local Folders/Inbox | " + note + " | index-only",
                         "Mail/Local Folders/Inbox.sbd/Work | " + note + " | index-only",
                     }));
    EXPECT_TRUE(tree.CheckedMailboxes().empty());
}

}  // namespace
