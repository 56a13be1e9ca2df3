#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/profiles/ProfileSearch.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CProgressRecorder;
using testing_support::CTempDir;

const char* const kProfilesIni =
    "[General]\nStartWithLastProfile=1\n\n"
    "[Profile0]\nName=default-release\nIsRelative=1\nPath=Profiles/ab12.default-release\n"
    "Default=1\n";

// A mounted disk holding a Windows user (one listed profile, one orphan left by a reinstall) and
// a Linux home with a snap, a flatpak and a lost profiles.ini that installs.ini still names.
class ProfileSearchTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string win = "Users/ann/AppData/Roaming/Thunderbird/";
        m_disk.Write(win + "profiles.ini", kProfilesIni);
        m_disk.Write(win + "Profiles/ab12.default-release/prefs.js", "");
        m_disk.Write(win + "Profiles/ab12.default-release/Mail/Local Folders/Inbox", "");
        m_disk.Write(win + "Profiles/old9.default/ImapMail/imap.example.org/INBOX.msf", "");
        const std::string snap = "home/bob/snap/thunderbird/common/.thunderbird/";
        m_disk.Write(snap + "profiles.ini", "[Profile0]\nName=snappy\nPath=s1.default\n");
        m_disk.Write(snap + "s1.default/prefs.js", "");
        m_disk.Write(snap + "s1.default/Mail/Local Folders/Inbox", "");
        const std::string flat = "home/cy/.var/app/org.mozilla.Thunderbird/.thunderbird/";
        m_disk.Write(flat + "profiles.ini", "[Profile0]\nName=flat\nPath=f1.default\n");
        m_disk.Write(flat + "f1.default/prefs.js", "");
        m_disk.Write(flat + "f1.default/Mail/Local Folders/Inbox", "");
        const std::string lost = "home/dee/.thunderbird/";
        m_disk.Write(lost + "installs.ini", "[8216C80C92C4E828]\nDefault=d1.default\nLocked=1\n");
        m_disk.Write(lost + "d1.default/prefs.js", "");
        m_disk.Write(lost + "d1.default/Mail/Local Folders/Inbox", "");
        // Not profiles: a Mail folder with neither prefs.js nor an index, and a system folder.
        m_disk.Write("home/eve/Documents/Mail/notes.txt", "");
        m_disk.Write("Windows/Profiles/x/prefs.js", "");
        m_disk.Write("Windows/Profiles/x/Mail/Inbox.msf", "");
    }

    [[nodiscard]] std::string Root() const { return m_disk.Path().string(); }
    [[nodiscard]] std::vector<std::string> Lines(const ProfileSearchResult& result) const {
        std::vector<std::string> out;
        for (const FoundProfile& p : result.profiles) {
            std::string directory = p.directory;
            if (directory.rfind(Root(), 0) == 0) {
                directory = directory.substr(Root().size() + 1);
            }
            out.push_back(p.user + "|" + p.name + "|" + directory + "|" + p.note +
                          (p.isDefault ? "|default" : ""));
        }
        return out;
    }

    CTempDir m_disk;
};

TEST_F(ProfileSearchTest, FindsListedSnapFlatpakInstallsAndOrphanProfilesOfEveryUser) {
    CProgressRecorder progress;
    const ProfileSearchResult result = SearchProfiles({Root()}, &progress);
    EXPECT_TRUE(result.error.empty());
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(Lines(result),
              (std::vector<std::string>{
                  "ann|default-release|Users/ann/AppData/Roaming/Thunderbird/Profiles/"
                  "ab12.default-release||default",
                  "bob|snappy|home/bob/snap/thunderbird/common/.thunderbird/s1.default|",
                  "cy|flat|home/cy/.var/app/org.mozilla.Thunderbird/.thunderbird/f1.default|",
                  "dee|d1.default|home/dee/.thunderbird/d1.default|named only in installs.ini",
                  "ann|old9.default|Users/ann/AppData/Roaming/Thunderbird/Profiles/old9.default|"
                  "profile not listed in profiles.ini",
              }));
    ASSERT_FALSE(progress.percents.empty());
    EXPECT_EQ(progress.percents.front(), 0);
}

TEST_F(ProfileSearchTest, AUsersFolderAsRootNamesTheUsersAndTheDepthIsBounded) {
    const ProfileSearchResult home = SearchProfiles({Root() + "/home"}, nullptr);
    ASSERT_EQ(home.profiles.size(), 3u);
    EXPECT_EQ(home.profiles[0].user, "bob");
    const ProfileSearchResult shallow = SearchProfiles({Root(), 2}, nullptr);
    EXPECT_TRUE(shallow.profiles.empty()) << Lines(shallow).size();
}

TEST_F(ProfileSearchTest, AStopKeepsWhatWasFoundAndAMissingRootSaysWhy) {
    CProgressRecorder progress;
    progress.stop = true;
    const ProfileSearchResult stopped = SearchProfiles({Root()}, &progress);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_TRUE(stopped.profiles.empty());
    const ProfileSearchResult missing = SearchProfiles({Root() + "/nowhere"}, nullptr);
    EXPECT_NE(missing.error.find("nowhere"), std::string::npos) << missing.error;
}

#ifndef _WIN32
TEST_F(ProfileSearchTest, LinksOutOfTheRootAreNotFollowed) {
    CTempDir outside;
    outside.Write("far/prefs.js", "");
    outside.Write("far/Mail/Local Folders/Inbox.msf", "");
    ASSERT_TRUE(testing_support::MakeSymlink(outside.Path(), m_disk.Path() / "home/link", true));
    const ProfileSearchResult result = SearchProfiles({Root()}, nullptr);
    for (const FoundProfile& profile : result.profiles) {
        EXPECT_EQ(profile.directory.find("/link/"), std::string::npos) << profile.directory;
    }
}
#endif

}  // namespace
