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
    fs::create_symlink("Inbox", dir.Path() / "box/InboxLink");
    fs::create_directory_symlink("Sub.sbd", dir.Path() / "box/SubLink");
    fs::create_symlink("nowhere", dir.Path() / "box/Dangling");
    EXPECT_EQ(Listing((dir.Path() / "box").string()),
              (std::map<std::string, Seen>{{"Inbox", {EntryKind::File, false}},
                                           {"Sub.sbd", {EntryKind::Folder, false}},
                                           {"InboxLink", {EntryKind::File, true}},
                                           {"SubLink", {EntryKind::Folder, true}},
                                           {"Dangling", {EntryKind::Other, true}}}));
    std::vector<DirectoryEntry> entries;
    EXPECT_FALSE(ListDirectory((dir.Path() / "missing").string(), entries));
    EXPECT_FALSE(ListDirectory((dir.Path() / "box/Inbox").string(), entries));
}

TEST(OpenDirectory, NoFollowRefusesALinkAndIdentitiesTellFoldersApart) {
    CTempDir dir;
    fs::create_directories(dir.Path() / "a");
    fs::create_directories(dir.Path() / "b");
    fs::create_directory_symlink("a", dir.Path() / "toA");
    const std::string toA = (dir.Path() / "toA").string();
    EXPECT_FALSE(OpenDirectory(toA, LinkPolicy::NoFollow).IsOpen());
    const DirectoryHandle viaLink = OpenDirectory(toA, LinkPolicy::Follow);
    const DirectoryHandle a = OpenDirectory((dir.Path() / "a").string(), LinkPolicy::NoFollow);
    const DirectoryHandle b = OpenDirectory((dir.Path() / "b").string(), LinkPolicy::NoFollow);
    FileIdentity idLink;
    FileIdentity idA;
    FileIdentity idB;
    ASSERT_TRUE(GetIdentity(viaLink, idLink));
    ASSERT_TRUE(GetIdentity(a, idA));
    ASSERT_TRUE(GetIdentity(b, idB));
    EXPECT_EQ(idLink, idA) << "one folder, however reached";
    EXPECT_NE(idA, idB);
    EXPECT_EQ(idA.device, idB.device);
    FileIdentity none;
    EXPECT_FALSE(GetIdentity(DirectoryHandle(), none));
}

TEST(KindOfPath, FollowsLinksWhilePathExistsNoFollowSeesTheLinkItself) {
    CTempDir dir;
    const fs::path file = dir.Write("f", "x");
    fs::create_symlink("nowhere", dir.Path() / "dangling");
    EXPECT_EQ(KindOfPath(file.string()), EntryKind::File);
    EXPECT_EQ(KindOfPath(dir.Path().string()), EntryKind::Folder);
    EXPECT_EQ(KindOfPath((dir.Path() / "dangling").string()), EntryKind::Other);
    EXPECT_TRUE(PathExistsNoFollow((dir.Path() / "dangling").string()));
    EXPECT_FALSE(PathExistsNoFollow((dir.Path() / "missing").string()));
}

}  // namespace
