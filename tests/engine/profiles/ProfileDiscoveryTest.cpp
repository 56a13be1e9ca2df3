#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/profiles/ProfileDiscovery.h"
#include "tests/support/TestSupport.h"

namespace {

// Names and folders only: which profile is the default has its own table below.
std::vector<ThunderbirdProfile> Unmarked(std::vector<ThunderbirdProfile> profiles) {
    for (ThunderbirdProfile& profile : profiles) {
        profile.isDefault = false;
    }
    return profiles;
}

using testing_support::CTempDir;
using Profiles = std::vector<ThunderbirdProfile>;
namespace fs = std::filesystem;

struct HomeCase {
    std::string name;
    std::string home;
    std::string usersRoot;
};

class UsersRootTable : public testing::TestWithParam<HomeCase> {};

TEST_P(UsersRootTable, IsTheParentOfTheHomeFolder) {
    EXPECT_EQ(UsersRootOfHome(GetParam().home), GetParam().usersRoot);
}

const HomeCase kHomeCases[] = {
    {"UserUnderHome", "/home/ann", "/home"},
    {"TrailingSlash", "/srv/users/ann/", "/srv/users"},
    {"RootAccountFallsBackToHome", "/root", "/home"},
    {"HomeIsSlash", "/", "/home"},
    {"RelativeHomeGivesNothing", "ann", ""},
    {"EmptyHomeGivesNothing", "", ""},
    {"WindowsProfileFolder", "C:/Users/ann", "C:/Users"},
    {"WindowsHomeOnADrivesRoot", "D:/ann/", "D:/"},
    {"DriveRelativeGivesNothing", "C:ann", ""},
};

INSTANTIATE_TEST_SUITE_P(Home, UsersRootTable, testing::ValuesIn(kHomeCases),
                         testing_support::RowName());

// A users root with the example profiles.ini (alpha, beta) extended by the two traps real
// Thunderbird files hold: a name with "=" and an absolute path.
class ProfileDiscoveryTest : public testing::Test {
protected:
    void SetUp() override {
        m_dir.Write("ann/AppData/Roaming/Thunderbird/profiles.ini",
                    "[General]\nStartWithLastProfile=1\n\n"
                    "[Profile0]\nName=alpha\nIsRelative=1\nPath=Profiles/a1.alpha\nDefault=1\n\n"
                    "[Profile1]\nName=beta\nIsRelative=1\nPath=Profiles/b2.beta\n\n"
                    "[Profile2]\nName=team=blue\nIsRelative=1\nPath=Profiles/y511cq7o.team=blue\n\n"
                    "[Profile3]\nName=away\nIsRelative=0\nPath=/mnt/other disk/away\n");
        fs::create_directories(m_dir.Path() / "bob" / "Documents");
        fs::create_directories(m_dir.Path() / ".guest");
        m_dir.Write("notes.txt", "not a user");
    }

    std::string Root() const { return m_dir.Path().string(); }
    std::string AnnThunderbird() const { return Root() + "/ann/AppData/Roaming/Thunderbird/"; }

    CTempDir m_dir;
};

TEST_F(ProfileDiscoveryTest, ListsEveryUserFolderIncludingHiddenOnes) {
    std::vector<std::string> users;
    ASSERT_TRUE(ListUserFolders(Root(), users));
    EXPECT_EQ(users, (std::vector<std::string>{".guest", "ann", "bob"}));
}

TEST_F(ProfileDiscoveryTest, ProfilesComeInReverseFileOrderWithWholeValues) {
    const std::string tb = AnnThunderbird();
    EXPECT_EQ(ThunderbirdFolderOf(Root(), "ann"), tb);
    EXPECT_EQ(Unmarked(LoadUserProfiles(Root(), "ann")),
              (Profiles{{"away", "/mnt/other disk/away"},
                        {"team=blue", tb + "Profiles/y511cq7o.team=blue"},
                        {"beta", tb + "Profiles/b2.beta"},
                        {"alpha", tb + "Profiles/a1.alpha"}}));
}

TEST_F(ProfileDiscoveryTest, UserWithoutThunderbirdHasNoProfiles) {
    EXPECT_EQ(ThunderbirdFolderOf(Root(), "bob"), "");
    EXPECT_TRUE(LoadUserProfiles(Root(), "bob").empty());
    EXPECT_TRUE(LoadUserProfiles(Root(), "nobody").empty());
}

TEST(ProfileDiscovery, UnreadableUsersRootListsNobody) {
    CTempDir dir;
    std::vector<std::string> users{"stale"};
    EXPECT_FALSE(ListUserFolders((dir.Path() / "absent").string(), users));
    EXPECT_TRUE(users.empty());
    EXPECT_FALSE(ListUserFolders("", users));
}

// Each section pairs its own name and path, whatever order its keys come in.
TEST(ProfileDiscovery, SectionsKeepNameAndPathTogether) {
    CTempDir dir;
    dir.Write(".thunderbird/profiles.ini",
              "[PathFirst]\nPath=pa\nName=a\n"
              "[NameOnly]\nName=b\n"
              "[PathOnly]\nPath=orphan\n"
              "[AbsoluteSaidLast]\nName=d\nPath=/abs/d\nIsRelative=0\n"
              "[Install4F96D1932A9F858E]\nDefault=pa\nLocked=1\n");
    std::string tb = dir.Path().string() + "/.thunderbird/";
    EXPECT_EQ(LoadProfiles(tb), (Profiles{{"d", "/abs/d"}, {"b", ""}, {"a", tb + "pa", true}}));
    tb.pop_back();
    EXPECT_EQ(LoadProfiles(tb).back(), (ThunderbirdProfile{"a", tb + "/pa", true}));
}

// Which profile Thunderbird starts with: the install section's Default path wins over a
// Default=1 mark; without either no entry is marked.
struct DefaultProfileCase {
    const char* name;
    const char* ini;
    const char* expected;  // the marked profile's name, "" for none
};

class DefaultProfile : public testing::TestWithParam<DefaultProfileCase> {};

TEST_P(DefaultProfile, MarksTheProfileThunderbirdStarts) {
    CTempDir dir;
    dir.Write(".thunderbird/profiles.ini", GetParam().ini);
    std::string marked;
    int count = 0;
    for (const ThunderbirdProfile& profile : LoadProfiles(dir.Path().string() + "/.thunderbird")) {
        if (profile.isDefault) {
            marked = profile.name;
            ++count;
        }
    }
    EXPECT_EQ(marked, GetParam().expected);
    EXPECT_LE(count, 1);
}

INSTANTIATE_TEST_SUITE_P(
    ProfileDiscovery, DefaultProfile,
    testing::Values(
        DefaultProfileCase{"None", "[Profile0]\nName=a\nPath=pa\n[Profile1]\nName=b\nPath=pb\n",
                           ""},
        DefaultProfileCase{"DefaultOneMark",
                           "[Profile0]\nName=a\nPath=pa\n[Profile1]\nName=b\nPath=pb\nDefault=1\n"
                           "[Profile2]\nName=c\nPath=pc\n",
                           "b"},
        DefaultProfileCase{"InstallSectionWins",
                           "[Install1]\nDefault=pa\n[Profile0]\nName=a\nPath=pa\n"
                           "[Profile1]\nName=b\nPath=pb\nDefault=1\n",
                           "a"},
        DefaultProfileCase{"InstallNamesNoProfileFallsBackToMark",
                           "[Profile0]\nName=a\nPath=pa\nDefault=1\n[Install1]\nDefault=gone\n",
                           "a"},
        DefaultProfileCase{"DefaultZeroIsNoMark", "[Profile0]\nName=a\nPath=pa\nDefault=0\n", ""}),
    [](const testing::TestParamInfo<DefaultProfileCase>& row) { return row.param.name; });

TEST(ProfileDiscovery, ThunderbirdFolderIsTheFirstHoldingProfilesIni) {
    CTempDir dir;
    const std::string root = dir.Path().string();
    fs::create_directories(dir.Path() / "ann/.thunderbird");
    dir.Write("ann/snap/thunderbird/common/.thunderbird/profiles.ini", "");
    dir.Write("ann/.var/app/org.mozilla.Thunderbird/.thunderbird/profiles.ini", "");
    EXPECT_EQ(ThunderbirdFolderOf(root, "ann"),
              root + "/ann/snap/thunderbird/common/.thunderbird/");

    dir.Write("ann/AppData/Roaming/Thunderbird/profiles.ini", "");
    EXPECT_EQ(ThunderbirdFolderOf(root, "ann"), root + "/ann/AppData/Roaming/Thunderbird/");

    fs::create_directories(dir.Path() / "bob/.var/app/org.mozilla.Thunderbird/.thunderbird");
    EXPECT_EQ(ThunderbirdFolderOf(root, "bob"),
              root + "/bob/.var/app/org.mozilla.Thunderbird/.thunderbird/");
}

// profiles.ini files byte for byte as Thunderbird wrote them.
struct CorpusCase {
    std::string name;
    std::string folder;
    std::vector<std::pair<std::string, std::string>> profiles;  // name, path after the folder
};

class CorpusProfilesTable : public testing::TestWithParam<CorpusCase> {};

TEST_P(CorpusProfilesTable, ListsEveryProfileOfARealFile) {
    const fs::path ini =
        testing_support::FixturePath("profiles/" + GetParam().folder + "/profiles.ini");
    ASSERT_TRUE(fs::exists(ini)) << ini;
    CTempDir dir;
    dir.Write("ann/.thunderbird/profiles.ini", testing_support::ReadFile(ini));
    const std::string tb = dir.Path().string() + "/ann/.thunderbird/";
    Profiles expected;
    for (const auto& [name, path] : GetParam().profiles) {
        expected.push_back({name, path.starts_with('/') ? path : tb + path});
    }
    EXPECT_EQ(Unmarked(LoadUserProfiles(dir.Path().string(), "ann")), expected);
}

const CorpusCase kCorpusCases[] = {
    // Newest section first in the file, so the box shows the oldest profile first; the
    // absolute path of the custom folder (with a blank) is kept; "team=blue" keeps its "=".
    {"NameWithEqualsAndAbsolutePath",
     "name-with-equals",
     {{"alpha", "7pi16zw2.alpha"},
      {"beta", "/home/user/custom dir/beta"},
      {"gamma", "7pi16zw2.gamma"},
      {"team=blue", "y511cq7o.team=blue"}}},
    // The Install section between the profiles names no profile.
    {"InstallSectionNamesNoProfile",
     "second-start",
     {{"default-default", "2f1zopxc.default-default"}, {"default", "wuc0bvy8.default"}}},
    // A UTF-8 name appended after [General] comes first.
    {"Utf8NameAfterGeneral",
     "non-ascii-name",
     {{"Zo\xC3\xAB-\xCE\xA9", "x607jyrm.Zo\xC3\xAB-\xCE\xA9"},
      {"alpha", "7pi16zw2.alpha"},
      {"beta", "/home/user/custom dir/beta"},
      {"gamma", "7pi16zw2.gamma"},
      {"team=blue", "y511cq7o.team=blue"}}},
};

INSTANTIATE_TEST_SUITE_P(Thunderbird, CorpusProfilesTable, testing::ValuesIn(kCorpusCases),
                         testing_support::RowName());

}  // namespace
