/*
 * Checks how CFolderTree turns the files in a profile's Local Folders into items, and checks the
 * two byte sniffers NotMailReason and CutShortReason on their own. Each table test writes files
 * into a CTempDir and loads the tree with LoadFolder or LoadFileList. It then finds items by their
 * profile-relative path through ItemAt and compares their kind, note and refusal text. The sniffer
 * tables pass in-memory bytes through CStringReader, so they touch no disk. The link tests are
 * built only off Windows, where links into /proc can be made.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include "engine/mailbox/CFolderTree.h"
#include "engine/mailbox/CutShortCheck.h"
#include "engine/mailbox/NotMailCheck.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CTempDir;
using ItemId = CFolderTree::ItemId;

// A minimal mbox with one separator line, one header, a blank line and a body, used as ordinary
// mail content throughout.
const std::string kMail = "From - Mon Jan 01 00:00:00 2024\nSubject: hi\n\nbody\n";
// The length 11 is given because the header bytes hold NULs, which would end a plain C string. The
// 3000 filler bytes put the file well past its first bytes, and the rows expect the sniffer to
// report it as a JPEG image.
const std::string kJpeg =
    std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11) + std::string(3000, '\x7f');

// The item shown at path (relative to the profile), or kNoItem.
ItemId ItemAt(const CFolderTree& tree, const std::string& path) {
    // Scans every index from 0 to ItemCount()-1 and casts each index to an ItemId.
    for (size_t i = 0; i < tree.ItemCount(); ++i) {
        const auto id = static_cast<ItemId>(i);
        // The root is skipped, and the first item whose path matches is returned.
        if (id != tree.Root() && tree.GetItemPath(id) == path) {
            return id;
        }
    }
    return CFolderTree::kNoItem;
}

// One file (or folder of files) placed in a profile's Local Folders beside an ordinary Inbox,
// and what the tree makes of it.
struct NameRow {
    // Also becomes the generated test name, so it must be unique and made only of letters, digits
    // and underscores.
    const char* name;  // the test's name
    // Files to write below "Mail/Local Folders/", with their contents.
    std::vector<std::pair<std::string, std::string>> files;
    const char* item;  // the mailbox item expected, below "Mail/Local Folders/"; "" for none
    // The note expected on the item, or "" when it should carry none.
    const char* note;
    // The refusal expected on the item, or "" when the tree accepts it as mail.
    const char* refused;
};

class FolderNames : public testing::TestWithParam<NameRow> {};

// Every row shares one Inbox beside its own files. A row that expects no item therefore still
// yields exactly one mailbox, and a row with an item yields two.
TEST_P(FolderNames, AreShownAsThunderbirdShowsThemAndLeftoversAreMarked) {
    const NameRow& row = GetParam();
    CTempDir dir;
    dir.Write("p/Mail/Local Folders/Inbox", kMail);
    for (const auto& [path, bytes] : row.files) {
        dir.Write("p/Mail/Local Folders/" + path, bytes);
    }
    CFolderTree tree;
    tree.LoadFolder((dir.Path() / "p").string());
    // Inbox must load in every row, or the mailbox count below would prove nothing.
    ASSERT_NE(ItemAt(tree, "Mail/Local Folders/Inbox"), CFolderTree::kNoItem);
    // Nothing else than Inbox and the expected item (and the folders holding it) is shown.
    size_t mailboxes = 0;
    for (size_t i = 0; i < tree.ItemCount(); ++i) {
        // The bool adds as 0 or 1, so only Mailbox items are counted and folders are not.
        mailboxes += tree.GetItem(static_cast<ItemId>(i)).kind == CFolderTree::Kind::Mailbox;
    }
    const std::string expected = row.item;
    EXPECT_EQ(mailboxes, expected.empty() ? 1u : 2u);
    // Rows with no expected item stop here, because the count alone shows the file was kept out of
    // the tree.
    if (expected.empty()) {
        return;
    }
    const ItemId item = ItemAt(tree, "Mail/Local Folders/" + expected);
    ASSERT_NE(item, CFolderTree::kNoItem) << expected;
    EXPECT_EQ(tree.GetItem(item).kind, CFolderTree::Kind::Mailbox);
    EXPECT_EQ(tree.GetItem(item).note, row.note);
    EXPECT_EQ(tree.GetItem(item).refused, row.refused);
}

// A message folder named Drafts with one file in each of cur/, new/ and tmp/. The file in tmp/ is
// what earns its row the "possibly incomplete" note.
const std::vector<std::pair<std::string, std::string>> kMaildir = {
    {"Drafts/cur/1", kMail}, {"Drafts/new/2", kMail}, {"Drafts/tmp/3", kMail}};

// The last lambda turns each row's name into its test name. The rows with an empty item, such as
// index, support, lock and tilde-backup files, expect that nothing besides Inbox becomes a
// mailbox.
INSTANTIATE_TEST_SUITE_P(
    Table, FolderNames,
    testing::Values(
        NameRow{"DomainName", {{"example.com", kMail}}, "example.com", "", ""},
        NameRow{"DotAndBlank", {{"Mr. Smith", kMail}}, "Mr. Smith", "", ""},
        NameRow{"VersionNumber", {{"Project v2.1", kMail}}, "Project v2.1", "", ""},
        NameRow{"CompactTempOriginal",
                {{".compact-temp/Inbox.original", kMail},
                 {".compact-temp/Inbox.msf", ""},
                 {".compact-temp/Inbox.msf.compacting", "// <!-- <mdb:mork:z v=\"1.4\"/> -->"}},
                ".compact-temp/Inbox.original",
                "left by an interrupted compaction",
                ""},
        NameRow{"Nstmp", {{"nstmp", kMail}}, "nstmp", "left by an interrupted compaction", ""},
        NameRow{"TmpCopy", {{"Inbox.tmp", kMail}}, "Inbox.tmp", "temporary copy", ""},
        NameRow{"SyncthingConflict",
                {{"Inbox.sync-conflict-20240101-120000-ABCDEF", kMail}},
                "Inbox.sync-conflict-20240101-120000-ABCDEF",
                "sync conflict copy",
                ""},
        NameRow{"DropboxConflict",
                {{"Inbox (conflicted copy 2024-01-01)", kMail}},
                "Inbox (conflicted copy 2024-01-01)",
                "sync conflict copy",
                ""},
        NameRow{"Backup", {{"Inbox.bak", kMail}}, "Inbox.bak", "backup copy", ""},
        NameRow{"MessageFolderWithTmpAndNew", kMaildir, "Drafts",
                "tmp/ holds possibly incomplete messages", ""},
        NameRow{"JpegNamedLikeAMailbox",
                {{"Archive.sbd/Inbox", kJpeg}},
                "Archive.sbd/Inbox",
                "",
                "not a mailbox: the file looks like a JPEG image"},
        NameRow{"IndexFile", {{"Sent.msf", ""}}, "", "", ""},
        NameRow{"SupportFiles",
                {{"msgFilterRules.dat", "version=\"9\""},
                 {"popstate.dat", ""},
                 {"filterlog.html", ""},
                 {"feeds.json", "{}"},
                 {"Sent.snm", ""},
                 {"Sent.toc", ""}},
                "",
                "",
                ""},
        NameRow{"HiddenLockAndBackupNames",
                {{".parentlock", ""}, {"#Inbox#", kMail}, {"Inbox~", kMail}},
                "",
                "",
                ""},
        NameRow{"EmptyCompactTemp", {{".compact-temp/Inbox.msf", ""}}, "", "", ""}),
    [](const testing::TestParamInfo<NameRow>& row) { return std::string(row.param.name); });

// A file under .compact-temp keeps its real relativePath for reading. Its outputPath moves up into
// Local Folders and gains the folder's name in parentheses. The .compact-temp folder item itself
// is marked as a CompactionLeftover candidate.
TEST(FolderNames, ACompactionLeftoverIsSavedBesideItsFolderUnderAName) {
    CTempDir dir;
    dir.Write("p/Mail/Local Folders/.compact-temp/Inbox.original", kMail);
    CFolderTree tree;
    tree.LoadFolder((dir.Path() / "p").string());
    const ItemId item = ItemAt(tree, "Mail/Local Folders/.compact-temp/Inbox.original");
    ASSERT_NE(item, CFolderTree::kNoItem);
    const MailboxRef mailbox = tree.MailboxAt(item);
    EXPECT_EQ(mailbox.relativePath, "Mail/Local Folders/.compact-temp/Inbox.original");
    EXPECT_EQ(mailbox.outputPath, "Mail/Local Folders/Inbox.original (from .compact-temp)");
    const ItemId folder = ItemAt(tree, "Mail/Local Folders/.compact-temp");
    EXPECT_EQ(tree.GetItem(folder).candidate, RecoveryCandidate::CompactionLeftover);
}

// Files handed to LoadFileList get the same name rule and content sniff as files found in a
// profile. Here the root's first child is the leftover and its second is the photo.
TEST(FolderNames, PickedFilesAreMarkedAndCheckedToo) {
    CTempDir dir;
    const fs::path leftover = dir.Write(".compact-temp/Inbox.compacting", kMail);
    const fs::path photo = dir.Write("Inbox", kJpeg);
    CFolderTree tree;
    tree.LoadFileList({leftover.generic_string(), photo.generic_string()});
    ASSERT_EQ(tree.GetItem(tree.Root()).children.size(), 2u);
    const auto& first = tree.GetItem(tree.GetItem(tree.Root()).children[0]);
    const auto& second = tree.GetItem(tree.GetItem(tree.Root()).children[1]);
    EXPECT_EQ(first.note, "left by an interrupted compaction");
    EXPECT_EQ(second.refused, "not a mailbox: the file looks like a JPEG image");
}

#ifndef _WIN32
// Links: an Archives.sbd moved to another disk and linked back is walked; a loop of links ends,
// and so does a link to a folder beside it; nothing is read through a link into /proc, /sys or
// /dev.
TEST(FolderNames, LinkedFoldersAreWalkedOnceAndNeverIntoSystemFolders) {
    CTempDir dir;
    dir.Write("elsewhere/Archives.sbd/2019", kMail);
    dir.Write("p/Mail/Local Folders/Inbox", kMail);
    const fs::path local = dir.Path() / "p/Mail/Local Folders";
    ASSERT_TRUE(testing_support::MakeSymlink(dir.Path() / "elsewhere/Archives.sbd",
                                             local / "Archives.sbd", true));
    // A loop: a link to the folder holding it, and one to the profile's Mail folder.
    ASSERT_TRUE(testing_support::MakeSymlink(local, local / "Loop.sbd", true));
    // Up.sbd points two levels up at Mail, which holds Local Folders again, so the walk has to end
    // without listing Inbox a second time.
    ASSERT_TRUE(testing_support::MakeSymlink(dir.Path() / "p/Mail", local / "Up.sbd", true));
    // Proc.sbd and the file link Version both lead into /proc. Neither may be read, so neither
    // appears as a mailbox.
    ASSERT_TRUE(testing_support::MakeSymlink("/proc/self", local / "Proc.sbd", true));
    ASSERT_TRUE(testing_support::MakeSymlink("/proc/version", local / "Version"));
    // A second way to a folder beside it: whichever the listing gives first, one item.
    dir.Write("p/Mail/Local Folders/Work.sbd/Old", kMail);
    // Shortcut.sbd and Inbox.sbd both reach Work.sbd. The expected list below shows Old only under
    // Work.sbd, never under either link.
    ASSERT_TRUE(testing_support::MakeSymlink(local / "Work.sbd", local / "Shortcut.sbd", true));
    ASSERT_TRUE(testing_support::MakeSymlink(local / "Work.sbd", local / "Inbox.sbd", true));
    CFolderTree tree;
    tree.LoadFolder((dir.Path() / "p").string());
    std::vector<std::string> mailboxes;
    for (size_t i = 0; i < tree.ItemCount(); ++i) {
        if (tree.GetItem(static_cast<ItemId>(i)).kind == CFolderTree::Kind::Mailbox) {
            mailboxes.push_back(tree.GetItemPath(static_cast<ItemId>(i)));
        }
    }
    // Sorted because the order of a directory listing is not fixed, and the expected list is
    // written in sorted order.
    std::sort(mailboxes.begin(), mailboxes.end());
    // Exactly three mailboxes are expected: Archives.sbd is followed across its link, while the
    // loops add no copies.
    EXPECT_EQ(mailboxes, (std::vector<std::string>{"Mail/Local Folders/Archives.sbd/2019",
                                                   "Mail/Local Folders/Inbox",
                                                   "Mail/Local Folders/Work.sbd/Old"}));
}

TEST(FolderNames, AProfileInsideProcIsNotWalked) {
    CFolderTree tree;
    // A root inside /proc is refused as a whole. The tree gets no items and exactly one
    // unreadable-folder entry that carries the reason.
    tree.LoadFolder("/proc/self");
    EXPECT_EQ(tree.ItemCount(), 0u);
    ASSERT_EQ(tree.UnreadableFolders().size(), 1u);
    EXPECT_EQ(tree.UnreadableFolders()[0].reason,
              "folder not walked: a system folder (/proc, /sys or /dev), not mail");
}
#endif

// A reader over a string that can say how far it was read.
class CStringReader final : public ByteReader {
public:
    explicit CStringReader(std::string bytes) : m_bytes(std::move(bytes)) {}
    // Copies up to into.size() bytes starting at offset and returns how many it copied. At or past
    // the end it returns 0, which a reading loop takes as end of data. For example, with 10 bytes,
    // ReadAt(8, a 4-byte span) copies 2 and returns 2.
    int64_t ReadAt(uint64_t offset, std::span<std::byte> into) override {
        if (offset >= m_bytes.size()) {
            return 0;
        }
        const size_t n = std::min(into.size(), m_bytes.size() - static_cast<size_t>(offset));
        std::memcpy(into.data(), m_bytes.data() + offset, n);
        return static_cast<int64_t>(n);
    }
    // Not part of ByteReader; it gives the tests the length to pass as the file size.
    [[nodiscard]] uint64_t Size() const { return m_bytes.size(); }

private:
    std::string m_bytes;
};

struct SniffRow {
    const char* name;
    // Held as a function, so each large input is built only when its own test runs.
    std::function<std::string()> bytes;
    const char* reason;  // "" when the bytes may be mail
};

class NotMail : public testing::TestWithParam<SniffRow> {};

TEST_P(NotMail, IsToldByItsFirstBytes) {
    CStringReader reader(GetParam().bytes());
    EXPECT_EQ(NotMailReason(reader, reader.Size()), GetParam().reason);
}

// Repeats one 74-byte line (72 base64 characters plus CRLF) until there are at least bytes
// characters, so the result can overshoot by less than one line. The text holds no mail header.
std::string Base64Lines(size_t bytes) {
    std::string out;
    while (out.size() < bytes) {
        out += "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAx\r\n";
    }
    return out;
}

// Neither an empty file nor one of only zeros is refused. A separator after a zero block, after
// 100000 headerless bytes, or after a ZIP or photo start makes the file acceptable. In contrast,
// 200000 headerless bytes with no mail at all are refused.
INSTANTIATE_TEST_SUITE_P(
    Table, NotMail,
    testing::Values(
        SniffRow{"Mbox", [] { return kMail; }, ""},
        SniffRow{"MessageSavedOnItsOwn", [] { return std::string("Subject: x\r\n\r\nbody"); }, ""},
        SniffRow{"Empty", [] { return std::string(); }, ""},
        SniffRow{"OnlyZeros", [] { return std::string(100000, '\0'); }, ""},
        SniffRow{"MailAfterAZeroBlock", [] { return std::string(70000, '\0') + kMail; }, ""},
        SniffRow{"HeaderlessStartThenSeparator", [] { return Base64Lines(100000) + kMail; }, ""},
        SniffRow{"Jpeg", [] { return kJpeg; }, "not a mailbox: the file looks like a JPEG image"},
        SniffRow{"Pdf", [] { return std::string("%PDF-1.7\n%\xE2\xE3\n1 0 obj\n"); },
                 "not a mailbox: the file looks like a PDF document"},
        SniffRow{"Zip", [] { return std::string("PK\x03\x04\x14\0\0\0", 8) + "Inbox"; },
                 "not a mailbox: the file looks like a ZIP archive"},
        SniffRow{"Sqlite", [] { return std::string("SQLite format 3\0\x10\0", 18); },
                 "not a mailbox: the file looks like an SQLite database"},
        SniffRow{"ZipHoldingAnMbox",
                 [] { return std::string("PK\x03\x04\x14\0\0\0", 8) + "\n" + kMail; }, ""},
        SniffRow{"PhotoBlocksOverTheStartOfAMailbox",
                 [] { return kJpeg + std::string(70000, '\x7f') + "\n" + kMail; }, ""},
        SniffRow{"NulHeavyBinary",
                 [] {
                     std::string out;
                     // 5000 copies of a six-byte pattern make 30000 bytes, a third of them NUL.
                     for (int i = 0; i < 5000; ++i) {
                         out += std::string("\x01\0\0\x7f\x03\x02", 6);
                     }
                     return out;
                 },
                 "not a mailbox: the file holds binary data"},
        SniffRow{"TextWithoutHeaders", [] { return Base64Lines(200000); },
                 "not a mailbox: no mail header in its first 64 KiB"},
        SniffRow{"MorkIndex",
                 [] { return std::string("// <!-- <mdb:mork:z v=\"1.4\"/> -->\n< <(a=c)> >"); },
                 "not a mailbox: the file is a Thunderbird index (it holds no messages)"}),
    [](const testing::TestParamInfo<SniffRow>& row) { return std::string(row.param.name); });

// reason is "" when the last message ends whole.
struct CutRow {
    const char* name;
    std::string bytes;
    const char* reason;
};

class CutShort : public testing::TestWithParam<CutRow> {};

TEST_P(CutShort, IsToldFromTheLastMessagesEnd) {
    CStringReader reader(GetParam().bytes);
    // The range runs from 0 to the whole string's size. The check looks at how the last message in
    // that range ends.
    EXPECT_EQ(CutShortReason(reader, {0, reader.Size()}), GetParam().reason);
}

// A multipart message that stops after the base64 line of its second part, with no closing --b1--
// boundary. WholeMultipart appends that boundary and passes, while InsideAnAttachment uses it as
// is and is judged cut short.
const std::string kMultipart =
    "From - Mon Jan 01 00:00:00 2024\r\nSubject: att\r\nContent-Type: multipart/mixed;\r\n"
    " boundary=\"b1\"\r\n\r\n--b1\r\nContent-Type: text/plain\r\n\r\nhi\r\n--b1\r\n"
    "Content-Type: application/pdf\r\nContent-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjcK\r\n";

// MidLine ends on a partial line with no line end. ANoteWithoutHeader is a separator followed by
// one short line, and it still counts as whole.
INSTANTIATE_TEST_SUITE_P(
    Table, CutShort,
    testing::Values(CutRow{"Whole", kMail, ""},
                    CutRow{"WholeMultipart", kMultipart + "--b1--\r\n", ""},
                    CutRow{"InsideTheHeader", "From - x\nSubject: hi\nFrom: a@b\nTo: c@",
                           "the last message is cut short inside its header"},
                    CutRow{"InsideAnAttachment", kMultipart,
                           "the last message is cut short inside an attachment"},
                    CutRow{"MidLine", kMail + "more bo", "the last message is cut short mid-line"},
                    CutRow{"ANoteWithoutHeader", "From - c\r\nz\r\n", ""}),
    [](const testing::TestParamInfo<CutRow>& row) { return std::string(row.param.name); });

}  // namespace
