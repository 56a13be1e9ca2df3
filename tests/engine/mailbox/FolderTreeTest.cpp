/*
 * Tests CFolderTree, which walks a profile folder, or a picked list of files, into a tree of
 * items, gives each mailbox a role, and tracks ticks that feed the save. Listers passed to the
 * constructor replace the file system's own listing: CSortedLister fixes the order, CFailingLister
 * forces listing errors, and CDirectoryFirstLister returns a hand-made order. Dump and DumpPaths
 * turn a tree into golden text, and Find maps a relative path back to an item id. Each test loads
 * a tree with LoadFolder or LoadFileList, then ticks items and checks CheckedMailboxes,
 * CheckedIndexOnlyMailboxes or UnreadableFolders; the fixtures build their profiles on disk in
 * SetUp before loading.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <map>

#include "engine/indexes/IndexLedger.h"
#include "engine/mailbox/CFolderTree.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CTempDir;
using ItemId = CFolderTree::ItemId;

// Lists the real directory in a fixed order (directories first, then by name), so that the
// expected trees do not depend on the file system's own order.
class CSortedLister final : public FolderTreeLister {
public:
    // Collects each entry's name, directory flag and regular-file flag, then sorts them. The
    // error_code overload reports failure instead of throwing, so a missing directory yields no
    // entries and a false return.
    bool List(const std::string& directory, std::vector<FolderTreeEntry>& entries) override {
        std::error_code error;
        // When opening fails, the iterator equals the end iterator, so the loop body never runs.
        for (const auto& entry : fs::directory_iterator(directory, error)) {
            entries.push_back(
                {entry.path().filename().string(), entry.is_directory(), entry.is_regular_file()});
        }
        // Comparing (b.isDirectory, a.name) with (a.isDirectory, b.name) puts directories first.
        // For a directory a and a file b, (false, …) < (true, …) holds, so a sorts first. When the
        // flags are equal, the names decide with a.name < b.name.
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return std::tie(b.isDirectory, a.name) < std::tie(a.isDirectory, b.name);
        });
        // Returns false if opening or advancing failed, keeping whatever entries were gathered
        // before the failure.
        return !error;
    }
};

// A tree that lists with the fixed order, so the expected dumps do not depend on how the file
// system orders its entries.
CFolderTree SortedTree() {
    return CFolderTree(std::make_unique<CSortedLister>());
}

// One line per item: indentation, text, role (folder 0, inbox 1, trash 2, other mailbox 3),
// ticked (1) or not (0); the golden form of a tree.
void Dump(const CFolderTree& tree, ItemId id, int depth, std::string& out) {
    // Adds two spaces per depth, then the text, the role as "i" with its integer value, and the
    // tick as "s0" or "s1". It then recurses into the children in their stored order. For example,
    // a ticked Inbox at depth 2 gives "    Inbox i1 s1".
    const auto& item = tree.GetItem(id);
    out += std::string(static_cast<size_t>(depth) * 2, ' ') + item.text + " i" +
           std::to_string(static_cast<int>(item.role)) + " s" + (item.checked ? "1" : "0") + "\n";
    for (const ItemId child : item.children) {
        Dump(tree, child, depth + 1, out);
    }
}

// Gives an empty string when the tree has no root, for example after loading a profile with no
// folders or after Clear.
std::string Dump(const CFolderTree& tree) {
    std::string out;
    if (tree.Root() != CFolderTree::kNoItem) {
        Dump(tree, tree.Root(), 0, out);
    }
    return out;
}

// Checks each id from 0 to ItemCount() - 1 and returns the first non-root item whose path matches.
// The root is skipped because its path is the empty string. A miss records a test failure but
// still returns kNoItem, so the test goes on.
ItemId Find(const CFolderTree& tree, const std::string& path) {
    for (size_t i = 0; i < tree.ItemCount(); ++i) {
        const auto id = static_cast<ItemId>(i);
        if (tree.GetItemPath(id) == path && id != tree.Root()) {
            return id;
        }
    }
    ADD_FAILURE() << "no item " << path;
    return CFolderTree::kNoItem;
}

// Files lying directly in the source root make no items. With no folder below it, no root item is
// made and the count is zero.
TEST(FolderTree, AProfileHoldingOnlyFilesGivesAnEmptyTree) {
    CTempDir dir;
    dir.Write("prefs.js", "x");
    dir.Write("Inbox", "From - x\n");
    // Built without a lister, the tree reads the real file system.
    CFolderTree tree;
    tree.LoadFolder(dir.Path().string());
    EXPECT_EQ(tree.Root(), CFolderTree::kNoItem);
    EXPECT_EQ(tree.ItemCount(), 0u);
}

// The reason is "folder unreadable: " followed by the system's error text. Here the path is the
// whole source root with its trailing slash, unlike the relative paths reported for folders below
// it.
TEST(FolderTree, ASourceRootThatCannotBeListedGivesAnEmptyTreeAndSaysWhy) {
    CFolderTree tree;
    tree.LoadFolder("/nonexistent/mailvane");
    EXPECT_EQ(tree.ItemCount(), 0u);
    ASSERT_EQ(tree.UnreadableFolders().size(), 1u);
    EXPECT_EQ(tree.UnreadableFolders()[0].path, "/nonexistent/mailvane/");
    EXPECT_EQ(tree.UnreadableFolders()[0].reason, "folder unreadable: no such file or directory");
}

// Lists like CSortedLister, but the chosen folders fail with the chosen error (an I/O error, a
// path past PATH_MAX), whoever runs the test.
class CFailingLister final : public FolderTreeLister {
public:
    // Maps a path suffix to the errno value that listing a directory with that suffix fails with.
    explicit CFailingLister(std::map<std::string, int> failing) : m_failing(std::move(failing)) {}
    bool List(const std::string& directory, std::vector<FolderTreeEntry>& entries) override {
        // Directories are matched by suffix, so "/Inbox.sbd" fails only that folder. errno is set
        // before returning false, and the expected reasons below match these errno values.
        for (const auto& [suffix, error] : m_failing) {
            if (directory.ends_with(suffix)) {
                errno = error;
                return false;
            }
        }
        // Any other directory is listed by the sorted lister.
        return m_sorted.List(directory, entries);
    }

private:
    std::map<std::string, int> m_failing;
    CSortedLister m_sorted;
};

// ImapMail fails, so nothing below it is seen. Inbox.sbd fails, so Work never appears and Inbox
// has no children. Deep.sbd fails and has no mailbox beside it, so it stays as the folder Deep.
TEST(FolderTree, FoldersThatCannotBeListedStayInTheTreeWithTheirReason) {
    CTempDir dir;
    dir.Write("Mail/Local Folders/Inbox", "");
    dir.Write("Mail/Local Folders/Inbox.sbd/Work", "");
    dir.Write("Mail/Local Folders/Deep.sbd/x", "");
    dir.Write("ImapMail/srv/INBOX", "");
    CFolderTree tree(std::make_unique<CFailingLister>(std::map<std::string, int>{
        {"/Inbox.sbd", EIO}, {"/Deep.sbd", ENAMETOOLONG}, {"/ImapMail", EACCES}}));
    tree.LoadFolder(dir.Path().string());
    // A top folder that cannot be listed is kept as well: it may hold a whole account.
    EXPECT_EQ(Dump(tree),
              "Root i0 s0\n"
              "  ImapMail i0 s0\n"
              "  Mail i0 s0\n"
              "    Local Folders i0 s0\n"
              "      Inbox i1 s0\n"
              "      Deep i0 s0\n");
    // Below the source root, the reported paths are relative and keep the ".sbd" on-disk name,
    // while the items show the plain name.
    const auto unreadable = tree.UnreadableFolders();
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& folder : unreadable) {
        got.emplace_back(folder.path, folder.reason);
    }
    // Reasons come back in tree order: ImapMail before anything under Mail, and Inbox.sbd before
    // Deep.sbd.
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                       {"ImapMail", "folder unreadable: permission denied"},
                       {"Mail/Local Folders/Inbox.sbd", "folder unreadable: input/output error"},
                       {"Mail/Local Folders/Deep.sbd", "folder unreadable: file name too long"}}));
    EXPECT_EQ(tree.GetItem(Find(tree, "ImapMail")).unreadable,
              "folder unreadable: permission denied");

    // Ticked (here with everything), each goes to the save with its reason, in tree order.
    tree.Tick(tree.Root());
    std::vector<std::pair<std::string, std::string>> saved;
    // Unreadable folders go to the save beside real mailboxes, with a non-empty unreadableReason.
    // A real mailbox such as Inbox carries an empty reason.
    for (const MailboxRef& mailbox : tree.CheckedMailboxes()) {
        saved.emplace_back(mailbox.relativePath, mailbox.unreadableReason);
    }
    EXPECT_EQ(saved,
              (std::vector<std::pair<std::string, std::string>>{
                  {"ImapMail", "folder unreadable: permission denied"},
                  {"Mail/Local Folders/Inbox", ""},
                  {"Mail/Local Folders/Inbox.sbd", "folder unreadable: input/output error"},
                  {"Mail/Local Folders/Deep.sbd", "folder unreadable: file name too long"}}));
}

TEST(FolderTree, AFolderWithoutReadPermissionIsReported) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permissions";
#else
    // Root bypasses permission checks, so the listing would succeed and there would be nothing to
    // report.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every folder";
    }
    CTempDir dir;
    dir.Write("Mail/Local Folders/Inbox", "");
    dir.Write("Mail/Local Folders/Secret.sbd/Hidden", "");
    const fs::path secret = dir.Path() / "Mail/Local Folders/Secret.sbd";
    // Removing every permission makes listing Secret.sbd fail with EACCES.
    fs::permissions(secret, fs::perms::none);
    CFolderTree tree;
    tree.LoadFolder(dir.Path().string());
    // Permissions are restored before any ASSERT can return early, so the temporary directory can
    // still be removed.
    fs::permissions(secret, fs::perms::owner_all);
    ASSERT_EQ(tree.UnreadableFolders().size(), 1u);
    EXPECT_EQ(tree.UnreadableFolders()[0].path, "Mail/Local Folders/Secret.sbd");
    EXPECT_EQ(tree.UnreadableFolders()[0].reason, "folder unreadable: permission denied");
#endif
}

// Shows which entries become items. ".msf" files never do, and neither do files at the top level.
// A folder with neither a mailbox nor a sub-folder (storage) is dropped, while a chain of empty
// folders (Empty/a/b) stays. The server folder under ImapMail holds only an index, so it is kept
// as a folder with no children. Roles follow the name: "inboxes" is an inbox, "Trashcan" is trash,
// and "Sent" is other.
TEST(FolderTree, ProfileLayoutKeepsFoldersWithMailOrSubFoldersOnly) {
    CTempDir dir;
    dir.Write("Mail/Local Folders/Inbox", "");
    dir.Write("Mail/Local Folders/Inbox.msf", "");
    dir.Write("Mail/Local Folders/Inbox.sbd/Work", "");
    dir.Write("Mail/Local Folders/Inbox.sbd/Work.msf", "");
    dir.Write("Mail/Local Folders/Trashcan", "");
    dir.Write("Mail/Local Folders/Sent", "");
    dir.Write("Mail/Local Folders/inboxes", "");
    dir.Write("ImapMail/127.0.0.1/INBOX.msf", "");  // a server folder without its mailbox
    dir.Write("ImapMail/127.0.0.1.msf", "");
    dir.Write("storage/cache.sqlite", "");             // no mailbox and no sub-folder: removed
    fs::create_directories(dir.Path() / "Empty/a/b");  // only empty sub-folders: stays
    dir.Write("times.json", "");
    CFolderTree tree = SortedTree();
    tree.LoadFolder(dir.Path().string());
    EXPECT_EQ(Dump(tree),
              "Root i0 s0\n"
              "  Empty i0 s0\n"
              "    a i0 s0\n"
              "      b i0 s0\n"
              "  ImapMail i0 s0\n"
              "    127.0.0.1 i0 s0\n"
              "  Mail i0 s0\n"
              "    Local Folders i0 s0\n"
              "      Inbox i1 s0\n"
              "        Work i3 s0\n"
              "      Sent i3 s0\n"
              "      inboxes i1 s0\n"
              "      Trashcan i2 s0\n");
    // SourceRoot keeps a trailing slash, and the root's own path is empty.
    EXPECT_EQ(tree.SourceRoot(), dir.Path().string() + "/");
    EXPECT_EQ(tree.GetItemPath(tree.Root()), "");
    // GetItemPath gives the on-disk path through Inbox.sbd, even though Work is shown as a child
    // of the Inbox item.
    EXPECT_EQ(tree.GetItemPath(Find(tree, "Mail/Local Folders/Inbox.sbd/Work")),
              "Mail/Local Folders/Inbox.sbd/Work");
    // The root and Local Folders start expanded, while a folder under Empty does not.
    EXPECT_TRUE(tree.GetItem(tree.Root()).expanded);
    EXPECT_TRUE(tree.GetItem(Find(tree, "Mail/Local Folders")).expanded);
    EXPECT_FALSE(tree.GetItem(Find(tree, "Empty/a")).expanded);
}

// Uses the default lister. A link to a regular file (Linked) is listed as a mailbox. The FIFO is
// not listed, and neither is the directory link back to Mail, so the walk does not loop.
TEST(FolderTree, OnlyRegularFilesAreMailboxesAndALinkLoopIsNotWalked) {
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs and symbolic links need POSIX; wine cannot make symlinks";
#else
    CTempDir dir;
    const fs::path inbox = dir.Write("Mail/Local/Inbox", "From - x\n");
    fs::create_symlink(inbox, dir.Path() / "Mail/Local/Linked");
    fs::create_directory_symlink(dir.Path() / "Mail", dir.Path() / "Mail/Local/Loop");
    // mkfifo returns 0 on success; mode 0600 gives the owner read and write access.
    ASSERT_EQ(::mkfifo((dir.Path() / "Mail/Local/Pipe").c_str(), 0600), 0);
    CFolderTree real;  // the file system's own lister, which is what this is about
    real.LoadFolder(dir.Path().string());
    std::vector<std::string> paths;
    // Every item's path is collected and then sorted, so the check ignores how siblings are
    // ordered.
    for (size_t i = 0; i < real.ItemCount(); ++i) {
        paths.push_back(real.GetItemPath(static_cast<ItemId>(i)));
    }
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"", "Mail", "Mail/Local", "Mail/Local/Inbox",
                                               "Mail/Local/Linked"}));
#endif
}

// A name whose first five characters are "inbox" or "trash", in any case, takes that role. "Inbo"
// is too short, and "Sent", "Unsent Messages" and the empty name fall back to OtherMailbox.
TEST(FolderTree, MailboxRoleComesFromTheFirstFiveCharactersIgnoringCase) {
    using Role = CFolderTree::Role;
    struct Row {
        const char* name;
        Role role;
    };
    const Row rows[] = {{"Inbox", Role::Inbox},
                        {"INBOX", Role::Inbox},
                        {"inboxes", Role::Inbox},
                        {"Inbo", Role::OtherMailbox},
                        {"Trash", Role::Trash},
                        {"Trashcan", Role::Trash},
                        {"trash", Role::Trash},
                        {"Sent", Role::OtherMailbox},
                        {"Unsent Messages", Role::OtherMailbox},
                        {"", Role::OtherMailbox}};
    for (const Row& row : rows) {
        EXPECT_EQ(CFolderTree::MailboxRole(row.name), row.role) << row.name;
    }
}

// A lister that returns a directory before the files of the same directory.
class CDirectoryFirstLister final : public FolderTreeLister {
public:
    // A directory ending in "/Mail" gets a sub-folder listed before two files. The root path,
    // which ends in "/", gets one folder. Any other directory gets no entries and still reports
    // success.
    bool List(const std::string& directory, std::vector<FolderTreeEntry>& entries) override {
        if (directory.ends_with("/Mail")) {
            entries = {{"Sub", true, false}, {"Inbox", false, true}, {"Sent", false, true}};
        } else if (directory.ends_with("/")) {
            entries = {{"Mail", true, false}};
        }
        return true;
    }
};

// Inbox and Sent become children of Mail and come before Sub, though the lister gave Sub first.
// The saved reference holds the absolute path, the relative path and the ProfileMailbox kind.
TEST(FolderTree, FilesListedAfterADirectoryAreSiblingsOfItsItem) {
    CFolderTree tree(std::make_unique<CDirectoryFirstLister>());
    tree.LoadFolder("/profile");
    EXPECT_EQ(Dump(tree),
              "Root i0 s0\n"
              "  Mail i0 s0\n"
              "    Inbox i1 s0\n"
              "    Sent i3 s0\n"
              "    Sub i0 s0\n");
    tree.Tick(Find(tree, "Mail/Sent"));
    EXPECT_EQ(tree.CheckedMailboxes(), (std::vector<MailboxRef>{{"/profile/Mail/Sent", "Mail/Sent",
                                                                 MailboxKind::ProfileMailbox}}));
}

// Paths that differ only in case name two files here, and both must be saved.
TEST(FolderTree, FileListShowsEachPathOnceByteForByte) {
    // The repeated "/a/Inbox" is shown once, while "/a/INBOX" differs in case and stays. Items
    // keep the order of first appearance and show their full path as text. Each one is
    // OtherMailbox even when its file name is Inbox, and SourceRoot stays empty.
    CFolderTree tree;
    tree.LoadFileList({"/a/Inbox", "/b/Inbox", "/a/Inbox", "/a/INBOX"});
    EXPECT_EQ(Dump(tree),
              "Root i0 s0\n"
              "  /a/Inbox i3 s0\n"
              "  /b/Inbox i3 s0\n"
              "  /a/INBOX i3 s0\n");
    EXPECT_EQ(tree.SourceRoot(), "");
    // Each picked file is saved with the PickedFile kind, and its relative path equals its
    // absolute path.
    tree.Tick(tree.Root());
    EXPECT_EQ(tree.CheckedMailboxes(),
              (std::vector<MailboxRef>{{"/a/Inbox", "/a/Inbox", MailboxKind::PickedFile},
                                       {"/b/Inbox", "/b/Inbox", MailboxKind::PickedFile},
                                       {"/a/INBOX", "/a/INBOX", MailboxKind::PickedFile}}));
}

// Builds Mail/Local with two mailboxes, Work.sbd holding Old, and Empty.sbd holding only an empty
// directory, then loads it with the sorted lister.
class FolderTreeTicks : public testing::Test {
protected:
    void SetUp() override {
        m_dir.Write("Mail/Local/Inbox", "");
        m_dir.Write("Mail/Local/Sent", "");
        m_dir.Write("Mail/Local/Work.sbd/Old", "");
        // Nothing is a directory with no files, so it stays an item but is never a mailbox.
        fs::create_directories(m_dir.Path() / "Mail/Local/Empty.sbd/Nothing");
        m_tree.LoadFolder(m_dir.Path().string());
    }
    [[nodiscard]] bool Ticked(const std::string& path) const {
        return m_tree.GetItem(Find(m_tree, path)).checked;
    }
    // Relative paths in the order CheckedMailboxes returns them.
    [[nodiscard]] std::vector<std::string> Saved() const {
        std::vector<std::string> out;
        for (const auto& mailbox : m_tree.CheckedMailboxes()) {
            out.push_back(mailbox.relativePath);
        }
        return out;
    }

    CTempDir m_dir;
    // Initialised where it is declared, so the sorted lister is in place before SetUp loads the
    // tree.
    CFolderTree m_tree = SortedTree();
};

// Ticking a folder ticks its whole subtree. Mail/Local is Mail's only child, so Mail and the root
// become ticked as well. Only the three regular files are saved; Nothing is ticked but is not a
// mailbox. A second Tick turns the whole subtree off again.
TEST_F(FolderTreeTicks, TickingAFolderTicksItsSubtreeAndUntickingClearsIt) {
    m_tree.Tick(Find(m_tree, "Mail/Local"));
    EXPECT_TRUE(Ticked("Mail/Local/Work.sbd/Old"));
    EXPECT_TRUE(Ticked("Mail/Local/Empty.sbd/Nothing"));
    EXPECT_TRUE(Ticked("Mail")) << "all children of Mail are ticked";
    EXPECT_TRUE(m_tree.GetItem(m_tree.Root()).checked);
    EXPECT_EQ(Saved(), (std::vector<std::string>{"Mail/Local/Inbox", "Mail/Local/Sent",
                                                 "Mail/Local/Work.sbd/Old"}));
    m_tree.Tick(Find(m_tree, "Mail/Local"));
    EXPECT_FALSE(Ticked("Mail/Local/Inbox"));
    EXPECT_FALSE(Ticked("Mail"));
    EXPECT_FALSE(m_tree.HasCheckedMailbox());
}

// A parent becomes ticked once every child is ticked. It stays ticked while any child is still
// ticked, as when Inbox is unticked again. Re-ticking the parent this way does not tick Inbox
// back, so Inbox drops out of the save.
TEST_F(FolderTreeTicks, AncestorsFollowTheAllTickedAndNoneTickedRules) {
    m_tree.Tick(Find(m_tree, "Mail/Local/Inbox"));
    EXPECT_FALSE(Ticked("Mail/Local")) << "siblings are not all ticked";
    EXPECT_TRUE(m_tree.HasCheckedMailbox());
    m_tree.Tick(Find(m_tree, "Mail/Local/Sent"));
    m_tree.Tick(Find(m_tree, "Mail/Local/Work.sbd"));
    m_tree.Tick(Find(m_tree, "Mail/Local/Empty.sbd"));
    EXPECT_TRUE(Ticked("Mail/Local")) << "the last sibling ticked the folder";
    m_tree.Tick(Find(m_tree, "Mail/Local/Inbox"));
    EXPECT_TRUE(Ticked("Mail/Local")) << "another sibling is still ticked";
    EXPECT_EQ(Saved(), (std::vector<std::string>{"Mail/Local/Sent", "Mail/Local/Work.sbd/Old"}));
}

// Old is saved even though its folders are unticked, because the save walk goes below unticked
// folders. Sent comes first because the save follows tree order, not tick order.
TEST_F(FolderTreeTicks, TheSaveVisitsChildrenOfAnUntickedFolder) {
    m_tree.Tick(Find(m_tree, "Mail/Local/Work.sbd/Old"));
    m_tree.Tick(Find(m_tree, "Mail/Local/Sent"));
    EXPECT_FALSE(Ticked("Mail/Local"));
    const auto saved = m_tree.CheckedMailboxes();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].relativePath, "Mail/Local/Sent");
    // path is the source root with its slash, followed by the relative path.
    EXPECT_EQ(saved[1].path, m_dir.Path().string() + "/Mail/Local/Work.sbd/Old");
}

// Empty.sbd holds no mailbox, so ticking or unticking it never enables the save.
TEST_F(FolderTreeTicks, TickingAFolderWithoutMailboxesLeavesSaveDisabled) {
    m_tree.Tick(Find(m_tree, "Mail/Local/Empty.sbd"));
    EXPECT_TRUE(Ticked("Mail/Local/Empty.sbd/Nothing"));
    EXPECT_FALSE(m_tree.HasCheckedMailbox());
    EXPECT_TRUE(m_tree.CheckedMailboxes().empty());
    m_tree.Tick(Find(m_tree, "Mail/Local/Empty.sbd"));
    EXPECT_FALSE(m_tree.HasCheckedMailbox());
}

// Clear drops the root and every tick, so nothing is left to save.
TEST_F(FolderTreeTicks, AClearedTreeHasNothingToSave) {
    m_tree.Tick(m_tree.Root());
    ASSERT_TRUE(m_tree.HasCheckedMailbox());
    m_tree.Clear();
    EXPECT_EQ(m_tree.Root(), CFolderTree::kNoItem);
    EXPECT_FALSE(m_tree.HasCheckedMailbox());
    EXPECT_TRUE(m_tree.CheckedMailboxes().empty());
}

// Folders written below "Mail/Local Folders/" in whatever order the file system keeps them,
// and the tree below Local Folders: each item's text, then its path on disk below Local Folders.
struct OrderRow {
    // Test name suffix taken from the parameter.
    const char* name;
    // Files written below "p/Mail/Local Folders/", each holding one message.
    std::vector<const char*> files;
    // Expected DumpPaths output below Local Folders.
    const char* tree;
};

// Writes the children of id, but not id itself, as text and path. The "Mail/Local Folders/" prefix
// is cut from each path, which holds only for items below that folder.
void DumpPaths(const CFolderTree& tree, ItemId id, int depth, std::string& out) {
    constexpr std::string_view kLocal = "Mail/Local Folders/";
    for (const ItemId child : tree.GetItem(id).children) {
        out += std::string(static_cast<size_t>(depth) * 2, ' ') + tree.GetItem(child).text + " <" +
               tree.GetItemPath(child).substr(kLocal.size()) + ">\n";
        DumpPaths(tree, child, depth + 1, out);
    }
}

class SiblingOrder : public testing::TestWithParam<OrderRow> {};

// Loads with the default lister and compares the layout below Local Folders. It then checks that
// ticking the root saves exactly one existing regular file for each file written.
TEST_P(SiblingOrder, OneItemPerFolderInThunderbirdsOrder) {
    CTempDir dir;
    for (const char* file : GetParam().files) {
        dir.Write(std::string("p/Mail/Local Folders/") + file, "From - x\n\nx\n");
    }
    CFolderTree tree;  // the file system's own listing order, which must not matter
    tree.LoadFolder((dir.Path() / "p").string());
    std::string out;
    DumpPaths(tree, Find(tree, "Mail/Local Folders"), 0, out);
    EXPECT_EQ(out, GetParam().tree);
    // Every mailbox on disk is still saved, under its own path.
    tree.Tick(tree.Root());
    std::vector<std::string> saved;
    for (const MailboxRef& mailbox : tree.CheckedMailboxes()) {
        EXPECT_TRUE(fs::is_regular_file(mailbox.path)) << mailbox.path;
        saved.push_back(mailbox.relativePath);
    }
    EXPECT_EQ(saved.size(), GetParam().files.size());
}

// The special names come first, in the order the first row shows and in any case; the rest follow
// by name, ignoring case. Digit runs sort by value, so 999 comes before 2023 and Box 10 after box
// 2. An ".sbd" joins only the mailbox of the same exact name, and without that mailbox it becomes
// one folder named without ".sbd". Leftovers such as ".compact-temp" and "Inbox.tmp" come after
// the ordinary folders.
INSTANTIATE_TEST_SUITE_P(
    FolderTree, SiblingOrder,
    testing::Values(
        OrderRow{"SpecialFoldersFirstThenOthersByName",
                 {"Zeta", "Trash", "alpha", "Unsent Messages", "Junk", "Archives", "Sent",
                  "Templates", "Drafts", "Inbox"},
                 "Inbox <Inbox>\nDrafts <Drafts>\nTemplates <Templates>\nSent <Sent>\n"
                 "Archives <Archives>\nJunk <Junk>\nTrash <Trash>\n"
                 "Unsent Messages <Unsent Messages>\nalpha <alpha>\nZeta <Zeta>\n"},
        OrderRow{"SpecialNamesInAnyCase",
                 {"trash", "SENT", "Bounces", "INBOX"},
                 "INBOX <INBOX>\nSENT <SENT>\ntrash <trash>\nBounces <Bounces>\n"},
        OrderRow{"NumbersByTheirValue",
                 {"Box 10", "box 2", "Box 1", "2023", "999"},
                 "999 <999>\n2023 <2023>\nBox 1 <Box 1>\nbox 2 <box 2>\nBox 10 <Box 10>\n"},
        OrderRow{"AMailboxAndItsSbdAreOneItem",
                 {"Bounces.sbd/Old", "Bounces", "Bounces.sbd/New"},
                 "Bounces <Bounces>\n  New <Bounces.sbd/New>\n  Old <Bounces.sbd/Old>\n"},
        OrderRow{"AnSbdWithoutItsMailboxIsOneFolder",
                 {"Bounces.sbd/Old", "Inbox"},
                 "Inbox <Inbox>\nBounces <Bounces.sbd>\n  Old <Bounces.sbd/Old>\n"},
        OrderRow{"AnSbdJoinsOnlyTheMailboxOfItsExactName",
                 {"bounces", "Bounces.sbd/Old"},
                 "Bounces <Bounces.sbd>\n  Old <Bounces.sbd/Old>\nbounces <bounces>\n"},
        OrderRow{"NestedSbdsEachJoinTheirMailbox",
                 {"Archives", "Archives.sbd/2023", "Archives.sbd/2023.sbd/Projects",
                  "Archives.sbd/2022"},
                 "Archives <Archives>\n  2022 <Archives.sbd/2022>\n"
                 "  2023 <Archives.sbd/2023>\n    Projects <Archives.sbd/2023.sbd/Projects>\n"},
        OrderRow{"LeftoversComeAfterTheFolders",
                 {"Inbox.tmp", "Work", ".compact-temp/Inbox.original", "Inbox"},
                 "Inbox <Inbox>\nWork <Work>\n.compact-temp <.compact-temp>\n"
                 "  Inbox.original <.compact-temp/Inbox.original>\nInbox.tmp <Inbox.tmp>\n"}),
    [](const testing::TestParamInfo<OrderRow>& row) { return std::string(row.param.name); });

// A Work mailbox beside Work.sbd makes one item, with Old as its child. Ticking Old alone leaves
// Work unticked, since Work's own messages were not chosen. Ticking Work ticks Old too. The
// ItemOnly scope ticks Work without its child.
TEST_F(FolderTreeTicks, AMailboxTicksItsSubFoldersButNotTheOtherWayRound) {
    m_dir.Write("Mail/Local/Work", "");
    // Reloads so that the newly written Work file is seen.
    m_tree.LoadFolder(m_dir.Path().string());
    const ItemId work = Find(m_tree, "Mail/Local/Work");
    ASSERT_EQ(m_tree.GetItem(work).children.size(), 1u);
    m_tree.Tick(Find(m_tree, "Mail/Local/Work.sbd/Old"));
    EXPECT_FALSE(Ticked("Mail/Local/Work")) << "Work's own messages were not chosen";
    EXPECT_EQ(Saved(), (std::vector<std::string>{"Mail/Local/Work.sbd/Old"}));
    m_tree.Tick(Find(m_tree, "Mail/Local/Work.sbd/Old"));
    m_tree.Tick(work);
    EXPECT_EQ(Saved(), (std::vector<std::string>{"Mail/Local/Work", "Mail/Local/Work.sbd/Old"}));
    m_tree.Tick(work);
    m_tree.SetTicked(work, true, CFolderTree::TickScope::ItemOnly);
    EXPECT_EQ(Saved(), (std::vector<std::string>{"Mail/Local/Work"}));
}

}  // namespace

namespace {

// A profile whose Inbox is gone and whose Work is empty, each beside Thunderbird's own index of
// it; Drafts has an empty index, which remembers nothing.
class FolderTreeIndexOnly : public testing::Test {
protected:
    // An index with no message rows, written beside Trash and Unused.
    static constexpr const char* kRowlessIndex = "// <!-- <mdb:mork:z v=\"1.4\"/> -->\n";
    // Inbox has only its copied index and no mailbox file. Work's mailbox is empty beside its
    // copied index. Drafts has an empty index. Sent has one message beside a copy of the Inbox's
    // index.
    void SetUp() override {
        const fs::path from = testing_support::FixturePath("indexes/profile/Mail/Local Folders");
        const fs::path local = m_dir.Path() / "Mail/Local Folders";
        fs::create_directories(local / "Inbox.sbd");
        fs::copy_file(from / "Inbox.msf", local / "Inbox.msf");
        fs::copy_file(from / "Inbox.sbd/Work.msf", local / "Inbox.sbd/Work.msf");
        m_dir.Write("Mail/Local Folders/Inbox.sbd/Work", "");
        m_dir.Write("Mail/Local Folders/Drafts.msf", "");
        // An emptied Trash and a folder never used: their indexes hold no message rows.
        m_dir.Write("Mail/Local Folders/Trash", "");
        m_dir.Write("Mail/Local Folders/Trash.msf", kRowlessIndex);
        m_dir.Write("Mail/Local Folders/Unused.msf", kRowlessIndex);
        m_dir.Write("Mail/Local Folders/Sent", "From - Mon Jan 01 00:00:00 2024\n\nhi\n");
        fs::copy_file(from / "Inbox.msf", local / "Sent.msf");  // a mailbox with mail: ordinary
    }
    CTempDir m_dir;
};

}  // namespace

// With IndexRemembersMessages as the check, an index that remembers messages beside a missing or
// empty mailbox gives a Mailbox item flagged indexOnly, with the fixed note and no refusal. Drafts
// and Unused get no item. Trash, whose index has no rows, is an ordinary mailbox.
TEST_F(FolderTreeIndexOnly, AMailboxGoneOrEmptyBesideItsIndexIsListedWithItsNote) {
    CFolderTree tree = SortedTree();
    tree.SetIndexCheck(&IndexRemembersMessages);
    tree.LoadFolder(m_dir.Path().string());
    EXPECT_EQ(Dump(tree),
              "Root i0 s0\n"
              "  Mail i0 s0\n"
              "    Local Folders i0 s0\n"
              "      Inbox i1 s0\n"
              "        Work i3 s0\n"
              "      Sent i3 s0\n"
              "      Trash i2 s0\n");
    const std::string note(CFolderTree::kIndexOnlyMailboxNote);
    for (const char* path : {"Mail/Local Folders/Inbox", "Mail/Local Folders/Inbox.sbd/Work"}) {
        const CFolderTree::Item& item = tree.GetItem(Find(tree, path));
        EXPECT_EQ(item.kind, CFolderTree::Kind::Mailbox) << path;
        EXPECT_TRUE(item.indexOnly) << path;
        EXPECT_EQ(item.note, note) << path;
        EXPECT_EQ(item.refused, "") << path;
    }
    const CFolderTree::Item& sent = tree.GetItem(Find(tree, "Mail/Local Folders/Sent"));
    EXPECT_FALSE(sent.indexOnly);
    EXPECT_EQ(sent.note, "");
    EXPECT_FALSE(tree.GetItem(Find(tree, "Mail/Local Folders/Trash")).indexOnly);
    // MailboxAt gives the absolute path even for an index-only item whose file does not exist.
    EXPECT_EQ(tree.MailboxAt(Find(tree, "Mail/Local Folders/Inbox")).path,
              m_dir.Path().string() + "/Mail/Local Folders/Inbox")
        << "the path the list opens to read the index beside it";
}

// Index-only mailboxes are kept out of CheckedMailboxes and HasCheckedMailbox. With everything
// ticked, only Sent and the empty Trash are saved.
TEST_F(FolderTreeIndexOnly, TheSaveLeavesOutMailboxesWithoutMessageText) {
    CFolderTree tree = SortedTree();
    tree.SetIndexCheck(&IndexRemembersMessages);
    tree.LoadFolder(m_dir.Path().string());
    tree.SetTicked(Find(tree, "Mail/Local Folders/Inbox"), true);
    tree.SetTicked(Find(tree, "Mail/Local Folders/Inbox.sbd/Work"), true);
    EXPECT_FALSE(tree.HasCheckedMailbox()) << "no mailbox file to walk";
    EXPECT_TRUE(tree.CheckedMailboxes().empty());

    tree.SetTicked(tree.Root(), true);
    EXPECT_TRUE(tree.HasCheckedMailbox());
    const std::vector<MailboxRef> checked = tree.CheckedMailboxes();
    ASSERT_EQ(checked.size(), 2u);
    EXPECT_EQ(checked[0].relativePath, "Mail/Local Folders/Sent");
    EXPECT_EQ(checked[1].relativePath, "Mail/Local Folders/Trash");
}

// The callback lists the folders the search database holds. A listed index-only mailbox counts as
// rebuildable, and Archive, known only from the callback, is reported as rebuildable once the root
// is ticked.
TEST_F(FolderTreeIndexOnly, IndexOnlyMailboxesAreTickedApartFromTheSaveWalkWithWhatCanBeRebuilt) {
    CFolderTree tree = SortedTree();
    tree.SetIndexCheck(&IndexRemembersMessages);
    // The search database holds the Inbox's texts and those of a folder only it remembers.
    tree.SetSearchIndexFolders([](const std::string&) {
        return std::vector<std::string>{"Mail/Local Folders/Inbox", "Mail/Local Folders/Archive"};
    });
    tree.LoadFolder(m_dir.Path().string());
    const std::string base = m_dir.Path().string() + "/";
    // Expected entry: absolute path, relative path, ProfileMailbox kind, and whether it can be
    // rebuilt.
    const auto ref = [&](const std::string& relative, bool rebuildable) {
        return IndexOnlyMailboxRef{{base + relative, relative, MailboxKind::ProfileMailbox},
                                   rebuildable};
    };
    EXPECT_TRUE(tree.CheckedIndexOnlyMailboxes().empty()) << "nothing ticked yet";

    // Ticking the Inbox ticks its sub-folder Work too: both index-only, only the Inbox
    // rebuildable; neither reaches the save walk.
    tree.SetTicked(Find(tree, "Mail/Local Folders/Inbox"), true);
    EXPECT_EQ(tree.CheckedIndexOnlyMailboxes(),
              (std::vector<IndexOnlyMailboxRef>{ref("Mail/Local Folders/Inbox", true),
                                                ref("Mail/Local Folders/Inbox.sbd/Work", false)}));
    EXPECT_TRUE(tree.CheckedMailboxes().empty());
    EXPECT_FALSE(tree.HasCheckedMailbox());

    // Unticking the Inbox alone leaves its sub-folder Work ticked.
    tree.SetTicked(Find(tree, "Mail/Local Folders/Inbox"), false, CFolderTree::TickScope::ItemOnly);
    EXPECT_EQ(tree.CheckedIndexOnlyMailboxes(),
              (std::vector<IndexOnlyMailboxRef>{ref("Mail/Local Folders/Inbox.sbd/Work", false)}));

    // Everything ticked: the mailboxes with files go to the save walk as before, the rest here.
    tree.SetTicked(tree.Root(), true);
    // Archive comes after the index-only items of the tree.
    EXPECT_EQ(tree.CheckedIndexOnlyMailboxes(),
              (std::vector<IndexOnlyMailboxRef>{ref("Mail/Local Folders/Inbox", true),
                                                ref("Mail/Local Folders/Inbox.sbd/Work", false),
                                                ref("Mail/Local Folders/Archive", true)}));
    const std::vector<MailboxRef> checked = tree.CheckedMailboxes();
    ASSERT_EQ(checked.size(), 2u);
    EXPECT_EQ(checked[0].relativePath, "Mail/Local Folders/Sent");
    EXPECT_EQ(checked[1].relativePath, "Mail/Local Folders/Trash");

    // Clear empties the index-only list as well.
    tree.Clear();
    EXPECT_TRUE(tree.CheckedIndexOnlyMailboxes().empty());
}
