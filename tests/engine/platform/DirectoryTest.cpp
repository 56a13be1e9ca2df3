#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "engine/platform/Directory.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CTempDir;

struct Seen {
    EntryKind kind;
    bool isLink;
    friend bool operator==(const Seen&, const Seen&) = default;
};

std::map<std::string, Seen> Listing(const std::string& folder) {
    std::vector<DirectoryEntry> entries;
    EXPECT_TRUE(ListDirectory(folder, entries));
    std::map<std::string, Seen> out;
    for (const DirectoryEntry& entry : entries) {
        out[entry.name] = {entry.kind, entry.isLink};
    }
    return out;
}

// What the folder tree, the profile discovery and the file search tell apart: files, folders,
// links to either (each kind once the link is followed), and what is neither.
TEST(ListDirectory, GivesEachEntryItsKindWithLinksFollowedAndMarked) {
    CTempDir dir;
    dir.Write("box/Inbox", "x");
    fs::create_directory(dir.Path() / "box/Sub.sbd");
    EXPECT_EQ(Listing((dir.Path() / "box").string()),
              (std::map<std::string, Seen>{{"Inbox", {EntryKind::File, false}},
                                           {"Sub.sbd", {EntryKind::Folder, false}}}));
    std::vector<DirectoryEntry> entries;
    EXPECT_FALSE(ListDirectory((dir.Path() / "missing").string(), entries));
    EXPECT_FALSE(ListDirectory((dir.Path() / "box/Inbox").string(), entries));

    if (!testing_support::MakeSymlink("Inbox", dir.Path() / "box/InboxLink")) {
        GTEST_SKIP() << testing_support::kNoSymlinks;
    }
    ASSERT_TRUE(testing_support::MakeSymlink("Sub.sbd", dir.Path() / "box/SubLink", true));
    ASSERT_TRUE(testing_support::MakeSymlink("nowhere", dir.Path() / "box/Dangling"));
    EXPECT_EQ(Listing((dir.Path() / "box").string()),
              (std::map<std::string, Seen>{{"Inbox", {EntryKind::File, false}},
                                           {"Sub.sbd", {EntryKind::Folder, false}},
                                           {"InboxLink", {EntryKind::File, true}},
                                           {"SubLink", {EntryKind::Folder, true}},
                                           {"Dangling", {EntryKind::Other, true}}}));
}

TEST(OpenDirectory, NoFollowRefusesALinkAndIdentitiesTellFoldersApart) {
    CTempDir dir;
    fs::create_directories(dir.Path() / "a");
    fs::create_directories(dir.Path() / "b");
    const DirectoryHandle a = OpenDirectory((dir.Path() / "a").string(), LinkPolicy::NoFollow);
    const DirectoryHandle b = OpenDirectory((dir.Path() / "b").string(), LinkPolicy::NoFollow);
    const DirectoryHandle a2 = OpenDirectory((dir.Path() / "b/../a").string(), LinkPolicy::Follow);
    FileIdentity idA;
    FileIdentity idB;
    FileIdentity idA2;
    ASSERT_TRUE(GetIdentity(a, idA));
    ASSERT_TRUE(GetIdentity(b, idB));
    ASSERT_TRUE(GetIdentity(a2, idA2));
    EXPECT_EQ(idA2, idA) << "one folder, however reached";
    EXPECT_NE(idA, idB);
    EXPECT_EQ(idA.device, idB.device);
    FileIdentity none;
    EXPECT_FALSE(GetIdentity(DirectoryHandle(), none));

    if (!testing_support::MakeSymlink("a", dir.Path() / "toA", true)) {
        GTEST_SKIP() << testing_support::kNoSymlinks;
    }
    const std::string toA = (dir.Path() / "toA").string();
    EXPECT_FALSE(OpenDirectory(toA, LinkPolicy::NoFollow).IsOpen());
    const DirectoryHandle viaLink = OpenDirectory(toA, LinkPolicy::Follow);
    FileIdentity idLink;
    ASSERT_TRUE(GetIdentity(viaLink, idLink));
    EXPECT_EQ(idLink, idA) << "a link followed reaches the folder itself";
}

TEST(KindOfPath, FollowsLinksWhilePathExistsNoFollowSeesTheLinkItself) {
    CTempDir dir;
    const fs::path file = dir.Write("f", "x");
    EXPECT_EQ(KindOfPath(file.string()), EntryKind::File);
    EXPECT_EQ(KindOfPath(dir.Path().string()), EntryKind::Folder);
    EXPECT_EQ(KindOfPath((dir.Path() / "missing").string()), EntryKind::Other);
    EXPECT_TRUE(PathExistsNoFollow(file.string()));
    EXPECT_FALSE(PathExistsNoFollow((dir.Path() / "missing").string()));
    if (!testing_support::MakeSymlink("nowhere", dir.Path() / "dangling")) {
        GTEST_SKIP() << testing_support::kNoSymlinks;
    }
    EXPECT_EQ(KindOfPath((dir.Path() / "dangling").string()), EntryKind::Other);
    EXPECT_TRUE(PathExistsNoFollow((dir.Path() / "dangling").string()));
}

}  // namespace
