#ifndef _WIN32
#include <unistd.h>
#endif
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/NumberText.h"
#include "engine/platform/FileIo.h"
#include "engine/profiles/CMailboxSearch.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::CTempDir;
using Texts = std::vector<std::string>;
namespace fs = std::filesystem;

struct PatternCase {
    std::string name;
    std::string pattern;
    std::string fileName;
    bool matches;
};

class PatternTable : public testing::TestWithParam<PatternCase> {};

TEST_P(PatternTable, MatchesLikeAWindowsFileSearch) {
    EXPECT_EQ(CMailboxSearch::Matches(GetParam().pattern, GetParam().fileName), GetParam().matches);
}

const PatternCase kPatternCases[] = {
    {"ExactNameMatches", "Inbox*.*", "Inbox", true},
    {"LongerNameMatches", "Inbox*.*", "Inbox.msf", true},
    {"OtherCaseDoesNot", "Inbox*.*", "inbox", false},
    {"TextInsideNameDoesNot", "Inbox*.*", "MyInbox", false},
    {"ShorterNameDoesNot", "Inbox*.*", "Inbo", false},
    {"StarDotStarMatchesNameWithoutDot", "*.*", "Trash", true},
    {"ExtensionPattern", "*.DBX", "Inbox.DBX", true},
    {"ExtensionPatternKeepsCase", "*.DBX", "Inbox.dbx", false},
    {"TypedStarKeepsItsMeaning", "In*x*.*", "Index", true},
    {"QuestionMarkIsOneCharacter", "In?ox*.*", "Inbox", true},
    {"QuestionMarkTakesOneUtf8Character", "Zo?-*.*", "Zo\xC3\xAB-\xCE\xA9", true},
    {"BracketsAreLiteral", "[a]*.*", "[a]b", true},
    {"BracketsAreNoSet", "[a]*.*", "a", false},
    {"StarBacktracks", "a*b*c", "axbxxbyc", true},
    {"StarBacktracksToFailure", "a*b*c", "axbxxby", false},
};

INSTANTIATE_TEST_SUITE_P(Patterns, PatternTable, testing::ValuesIn(kPatternCases),
                         testing_support::RowName());

// Keeps copies of what the search reports, and may act on each report.
class CSearchRecorder final : public SearchSink {
public:
    void OnHit(const FindHit& hit) override {
        rows.push_back(hit);
        if (onSend) {
            onSend();
        }
    }
    void OnFolder(const std::string& folder) override {
        folders.push_back(folder);
        if (onSend) {
            onSend();
        }
    }
    Texts Paths(const std::string& root) const {
        Texts paths;
        for (const FindHit& row : rows) {
            paths.push_back(row.path.substr(root.size()));
        }
        return paths;
    }

    std::vector<FindHit> rows;
    Texts folders;
    std::function<void()> onSend;
};

// A drive in a folder: mailboxes at several depths, names that must not match, and entries a
// walk must not enter or list.
class MailboxSearchTest : public testing::Test {
protected:
    void SetUp() override {
        m_dir.Write("b/Inbox.msf", "");
        m_dir.Write("b/InboxDir/Inbox", "x");
        m_dir.Write("Inbox", "From - 1\r\n");
        m_dir.Write("Inbox.msf", std::string(2048, 'm'));
        m_dir.Write("Inboxes old", "");
#ifndef _WIN32  // names differing in case only are one file on Windows
        m_dir.Write("inbox", "");
#endif
        m_dir.Write("MyInbox", "");
        m_dir.Write("a/Inbox", "");
        m_dir.Write("a/Inbox.MSF", "");  // index files are never rows, whatever their case
        m_dir.Write("a/deep/InboxOld", "");
        fs::create_directories(m_dir.Path() / "InboxFolder");  // a folder is never a row
#ifndef _WIN32
        fs::create_directory_symlink(m_dir.Path(), m_dir.Path() / "a/loop");
        fs::create_symlink(m_dir.Path() / "Inbox", m_dir.Path() / "a/InboxLink");
        ::mkfifo((m_dir.Path() / "a/InboxPipe").c_str(), 0600);  // opening it would block
#endif
        m_root = m_dir.Path().string();
    }

    CTempDir m_dir;
    std::string m_root;
};

TEST_F(MailboxSearchTest, ListsAFoldersMatchesBeforeDescending) {
    CSearchRecorder recorder;
    CMailboxSearch search(&recorder);
    search.Search(m_root, CMailboxSearch::PatternFor("Inbox"));
    EXPECT_EQ(recorder.Paths(m_root), (Texts{"/Inbox", "/Inboxes old", "/a/Inbox",
                                             "/a/deep/InboxOld", "/b/InboxDir/Inbox"}));
    EXPECT_EQ(recorder.folders, (Texts{m_root, m_root + "/InboxFolder", m_root + "/a",
                                       m_root + "/a/deep", m_root + "/b", m_root + "/b/InboxDir"}));
    ASSERT_GE(recorder.rows.size(), 2u);
    EXPECT_EQ(recorder.rows[0].name, "Inbox");
    EXPECT_EQ(recorder.rows[0].sizeText, FormatFileSize(10));
    EXPECT_EQ(recorder.rows[1].name, "Inboxes old");
}

TEST_F(MailboxSearchTest, StopKeepsTheRowsFoundSoFar) {
    CSearchRecorder recorder;
    CMailboxSearch search(&recorder);
    // Raised during the listing of folder a: a's own matches are still listed, nothing deeper.
    recorder.onSend = [&] {
        if (recorder.rows.size() == 3) {
            search.RequestStop();
        }
    };
    search.Search(m_root, CMailboxSearch::PatternFor("Inbox"));
    EXPECT_EQ(recorder.Paths(m_root), (Texts{"/Inbox", "/Inboxes old", "/a/Inbox"}));

    // The flag holds until it is reset; then a new run walks everything again.
    recorder.rows.clear();
    recorder.onSend = nullptr;
    search.Search(m_root, CMailboxSearch::PatternFor("Inbox"));
    EXPECT_EQ(recorder.rows.size(), 2u);
    search.ResetStop();
    recorder.rows.clear();
    search.Search(m_root, CMailboxSearch::PatternFor("Inbox"));
    EXPECT_EQ(recorder.rows.size(), 5u);
}

TEST_F(MailboxSearchTest, ListMatchesStaysInItsFolder) {
    CSearchRecorder recorder;
    CMailboxSearch search(&recorder);
    search.RequestStop();  // not consulted while one folder is listed
    search.ListMatches(m_root + "/a", "Inbox*.*");
    EXPECT_EQ(recorder.Paths(m_root), Texts{"/a/Inbox"});
    EXPECT_TRUE(recorder.folders.empty());
}

TEST_F(MailboxSearchTest, MissingRootFindsNothing) {
    CSearchRecorder recorder;
    CMailboxSearch search(&recorder);
    search.Search(m_root + "/absent", "*.*");
    search.ListMatches(m_root + "/absent", "*.*");
    EXPECT_TRUE(recorder.rows.empty());
    EXPECT_TRUE(recorder.folders.empty());
}

TEST_F(MailboxSearchTest, UnreadableFolderIsSkippedQuietly) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permission bits";
#else
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every folder";
    }
    fs::permissions(m_dir.Path() / "a", fs::perms::none);
    CSearchRecorder recorder;
    CMailboxSearch search(&recorder);
    search.Search(m_root, CMailboxSearch::PatternFor("Inbox"));
    fs::permissions(m_dir.Path() / "a", fs::perms::owner_all);
    EXPECT_EQ(recorder.Paths(m_root), (Texts{"/Inbox", "/Inboxes old", "/b/InboxDir/Inbox"}));
#endif
}

}  // namespace

namespace {

// Sets an environment variable for one scope and puts the old value back.
class CScopedEnv {
public:
    CScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
#ifndef _WIN32
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
#else
        (void)value;
#endif
    }
#ifndef _WIN32
    ~CScopedEnv() {
        m_old ? ::setenv(m_name, m_old->c_str(), 1) : ::unsetenv(m_name);
    }
#endif

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(IdentityFilesFolder, FollowsTheDataHomeOfTheUser) {
#ifdef _WIN32
    GTEST_SKIP() << "XDG data folders are POSIX";
#else
    {
        CScopedEnv data("XDG_DATA_HOME", "/data/ann/");
        CScopedEnv home("HOME", "/home/ann");
        EXPECT_EQ(IdentityFilesFolder(), "/data/ann/Identities");
    }
    {
        CScopedEnv data("XDG_DATA_HOME", "relative/ignored");
        CScopedEnv home("HOME", "/home/ann");
        EXPECT_EQ(IdentityFilesFolder(), "/home/ann/.local/share/Identities");
    }
    CScopedEnv data("XDG_DATA_HOME", nullptr);
    CScopedEnv home("HOME", nullptr);
    EXPECT_EQ(IdentityFilesFolder(), "");
#endif
}

}  // namespace
