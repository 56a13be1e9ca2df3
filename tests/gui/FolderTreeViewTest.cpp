/*
 * Exercises FolderTreeView over a temporary profile directory. SetUp writes one mailbox and its
 * index file, loads the folder, and records every mailboxOpened and ticksChanged signal. Tests
 * find items by their disk path through the tree's item ids and IndexOfItem, then click or press
 * keys on them. They check the model's roles (display text, check state, state image, tooltip,
 * font and colours) along with CheckedMailboxes. A QAbstractItemModelTester watches the model with
 * fatal reporting, so any model inconsistency during loading or ticking stops the test.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractItemModelTester>
#include <QScrollBar>
#include <QTest>

#include "gui/recovery/CFolderTreeModel.h"
#include "gui/recovery/FolderTreeView.h"
#include "tests/support/TestSupport.h"

namespace {

using testing_support::CTempDir;

class TreeFldrViewTest : public testing::Test {
protected:
    // Signals are connected before LoadFolder so that no emission is missed. The tick log is then
    // cleared so each test sees only the ticksChanged signals that its own actions cause.
    void SetUp() override {
        m_dir.Write("Mail/Local Folders/Inbox", "From - x\r\n");
        m_dir.Write("Mail/Local Folders/Inbox.msf", "");
        QObject::connect(&m_view, &FolderTreeView::mailboxOpened,
                         [this](const MailboxRef& mailbox) {
                             ++m_opened;
                             m_openedMailbox = mailbox;
                         });
        QObject::connect(&m_view, &FolderTreeView::ticksChanged,
                         [this](bool enabled) { m_saveEnabled.push_back(enabled); });
        // The view is sized and shown so that visualRect and TickBoxRect return real geometry for
        // the mouse clicks.
        m_view.resize(300, 400);
        m_view.show();
        const std::string folder = m_dir.Path().string();
        m_view.LoadFolder(folder);
        m_saveEnabled.clear();
    }

    [[nodiscard]] QModelIndex Inbox() const { return ItemAt("Mail/Local Folders/Inbox"); }
    // Walks the item ids from 0 to ItemCount − 1 and returns the index of the first item whose
    // stored relative path matches. It returns an invalid index when none matches, which callers
    // check with isValid.
    [[nodiscard]] QModelIndex ItemAt(const std::string& path) const {
        const CFolderTree& tree = m_view.Tree();
        for (size_t i = 0; i < tree.ItemCount(); ++i) {
            const auto id = static_cast<CFolderTree::ItemId>(i);
            if (tree.GetItemPath(id) == path) {
                return m_view.IndexOfItem(id);
            }
        }
        return {};
    }

    CTempDir m_dir;
    FolderTreeView m_view;
    // Declared after m_view because members are constructed in declaration order, so the view and
    // its model exist when the tester attaches.
    QAbstractItemModelTester m_tester{m_view.model(),
                                      QAbstractItemModelTester::FailureReportingMode::Fatal};
    // Counts mailboxOpened emissions; m_openedMailbox keeps the most recent one.
    int m_opened = 0;
    MailboxRef m_openedMailbox;
    // One entry per ticksChanged emission, in order.
    std::vector<bool> m_saveEnabled;
};

TEST_F(TreeFldrViewTest, LoadShowsTheExpandedFoldersAndClearEmptiesTheTree) {
    EXPECT_EQ(m_view.objectName(), "treeFldrView");
    const QModelIndex inbox = Inbox();
    ASSERT_TRUE(inbox.isValid());
    EXPECT_EQ(inbox.data().toString(), "Inbox");
    EXPECT_EQ(inbox.data(CFolderTreeModel::kStateImageRole).toInt(),
              CFolderTreeModel::kStateUnticked);
    // The loaded tree is already expanded down to the mailbox, so Inbox has a visible rect without
    // any click.
    EXPECT_TRUE(m_view.isExpanded(inbox.parent()));
    EXPECT_FALSE(m_view.visualRect(inbox).isEmpty()) << "the mailbox is shown";

    m_view.ClearTree();
    EXPECT_EQ(m_view.model()->rowCount(), 0);
    EXPECT_TRUE(m_view.CheckedMailboxes().empty());

    const std::vector<std::string> files = {"/a/Inbox", "/b/Inbox"};
    m_view.LoadFileList(files);
    // Loading a file list puts both picks under a single top-level row, which is why the rows are
    // counted under index(0, 0).
    EXPECT_EQ(m_view.model()->rowCount(m_view.model()->index(0, 0)), 2);
}

TEST_F(TreeFldrViewTest, AClickOnTheTickBoxTicksAndDoesNotOpen) {
    const QModelIndex inbox = Inbox();
    const QRect box = m_view.TickBoxRect(inbox);
    ASSERT_FALSE(box.isEmpty());
    // A click at the tick box's centre only toggles the check. The open count and the selection
    // show the row was neither opened nor selected.
    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(inbox.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    // Inbox is its folder's only child, so ticking it makes the parent's state image fully ticked.
    EXPECT_EQ(inbox.parent().data(CFolderTreeModel::kStateImageRole).toInt(),
              CFolderTreeModel::kStateTicked)
        << "its only sibling ticked the folder";
    EXPECT_EQ(m_saveEnabled, std::vector<bool>{true});
    EXPECT_EQ(m_opened, 0);
    EXPECT_FALSE(m_view.selectionModel()->isSelected(inbox));

    // A second click unticks it, and ticksChanged reports false because nothing is ticked any
    // more.
    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(inbox.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(m_saveEnabled, (std::vector<bool>{true, false}));
}

TEST_F(TreeFldrViewTest, AChosenFileShowsItsNameWithItsPathAsToolTip) {
    const std::vector<std::string> files = {"/home/ann/saved/Inbox", "/home/ann/other/Inbox"};
    m_view.LoadFileList(files);
    const QModelIndex root = m_view.model()->index(0, 0);
    const QModelIndex first = m_view.model()->index(0, 0, root);
    const QModelIndex second = m_view.model()->index(1, 0, root);
    // Both picks share the name Inbox, so the display adds a dash and the folder that tells them
    // apart, while the tooltip keeps the full path.
    EXPECT_EQ(first.data().toString(), "Inbox \u2014 /home/ann/saved") << "two share the name";
    EXPECT_EQ(first.data(Qt::ToolTipRole).toString(), "/home/ann/saved/Inbox");
    EXPECT_EQ(second.data(Qt::ToolTipRole).toString(), "/home/ann/other/Inbox");
    // Loading a file list starts with nothing ticked.
    EXPECT_EQ(m_view.CheckedMailboxes().size(), 0u);
}

// A leftover of a compaction says what it is after its name; a file that is not mail is greyed
// with the reason as its tip. Ordinary mailboxes stay as they were.
TEST_F(TreeFldrViewTest, LeftoversAreMarkedAndFilesThatAreNotMailGreyedWithTheReason) {
    m_dir.Write("Mail/Local Folders/.compact-temp/Inbox.original", "From - x\r\n");
    // Content that the tree is expected to classify as a picture rather than mail, as the reason
    // checked below shows.
    m_dir.Write("Mail/pop.example.com/Inbox", "\xFF\xD8\xFF\xE0 JFIF picture");
    // Reloading picks up the files written after SetUp.
    m_view.LoadFolder(m_dir.Path().string());

    const QModelIndex leftover = ItemAt("Mail/Local Folders/.compact-temp/Inbox.original");
    ASSERT_TRUE(leftover.isValid());
    const QString compaction = "left by an interrupted compaction";
    EXPECT_EQ(leftover.data().toString(), QString("Inbox.original \u2014 ") + compaction);
    EXPECT_TRUE(leftover.data(Qt::ToolTipRole).toString().endsWith("\n" + compaction));
    // A leftover keeps the default foreground; only the file that is not mail is greyed.
    EXPECT_FALSE(leftover.data(Qt::ForegroundRole).isValid()) << "a leftover is still mail";

    const QModelIndex picture = ItemAt("Mail/pop.example.com/Inbox");
    ASSERT_TRUE(picture.isValid());
    EXPECT_EQ(picture.data().toString(), "Inbox");
    EXPECT_EQ(picture.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    EXPECT_TRUE(picture.data(Qt::ToolTipRole)
                    .toString()
                    .endsWith("\nnot a mailbox: the file looks like a JPEG image"));

    const QModelIndex inbox = Inbox();
    EXPECT_EQ(inbox.data().toString(), "Inbox");
    EXPECT_FALSE(inbox.data(Qt::ForegroundRole).isValid());
    // An ordinary mailbox's tooltip is a single line, with no reason appended after a newline.
    EXPECT_FALSE(inbox.data(Qt::ToolTipRole).toString().contains('\n'));
}

// Thunderbird keeps the subfolders of mailbox X in a directory X.sbd: shown as X's children,
// or as a folder X when there is no mailbox X. Paths and saves still follow the disk.
TEST_F(TreeFldrViewTest, ThunderbirdSubfolderDirectoriesShowAsTheirMailboxsChildren) {
    // A mailbox Inbox exists, so Inbox.sbd's Work is shown as Inbox's child.
    m_dir.Write("Mail/Local Folders/Inbox.sbd/Work", "From - x\r\n");
    // No mailbox Archive exists, so Archive.sbd is shown as a folder named Archive.
    m_dir.Write("Mail/Local Folders/Archive.sbd/2023", "From - x\r\n");
    const std::string folder = m_dir.Path().string();
    m_view.LoadFolder(folder);
    const QModelIndex inbox = Inbox();
    ASSERT_TRUE(inbox.isValid());
    const QAbstractItemModel* model = m_view.model();
    ASSERT_EQ(model->rowCount(inbox), 1);
    const QModelIndex work = model->index(0, 0, inbox);
    EXPECT_EQ(work.data().toString(), "Work");
    EXPECT_EQ(work.parent(), inbox);
    EXPECT_TRUE(m_view.isExpanded(inbox)) << "expanded as its subfolder directory is";
    QStringList siblings;
    for (int row = 0; row < model->rowCount(inbox.parent()); ++row) {
        siblings << model->index(row, 0, inbox.parent()).data().toString();
    }
    EXPECT_EQ(siblings.join(","), "Inbox,Archive") << siblings.join(",").toStdString();
    const QModelIndex archive = model->index(1, 0, inbox.parent());
    // The folder made from a subfolder directory has the directory's full disk path as its
    // tooltip, with the .sbd suffix included.
    EXPECT_EQ(archive.data(Qt::ToolTipRole).toString(),
              QString::fromStdString(folder + "/Mail/Local Folders/Archive.sbd"));

    // Ticking Inbox ticks what is shown below it; unticking Work leaves Inbox partly ticked.
    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, m_view.TickBoxRect(inbox).center());
    std::vector<std::string> saved;
    for (const auto& mailbox : m_view.CheckedMailboxes()) {
        saved.push_back(mailbox.relativePath);
    }
    // Sorted so that the comparison does not depend on the order in which CheckedMailboxes returns
    // the mailboxes.
    std::sort(saved.begin(), saved.end());
    // Relative paths follow the disk, so Work's path keeps Inbox.sbd even though the tree shows
    // Work under Inbox.
    EXPECT_EQ(saved, (std::vector<std::string>{"Mail/Local Folders/Inbox",
                                               "Mail/Local Folders/Inbox.sbd/Work"}));
    // Work must be on screen for TickBoxRect to give a point to click.
    m_view.expand(inbox);
    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, m_view.TickBoxRect(work).center());
    EXPECT_EQ(inbox.data(Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
}

// Picked files are shown by name; picks that share a name add as much of their folder as tells
// them apart, the start kept and the middle left out.
TEST_F(TreeFldrViewTest, PicksOfOneNameShowTheFolderThatTellsThemApart) {
    // One case: the files picked, and the display text expected for each row under the single
    // root, in the same order.
    struct Row {
        std::vector<std::string> picks;
        QStringList shown;
    };
    // In the first case the last folders already differ, so each pick shows its start and last
    // folder with an ellipsis between them. In the second and third cases the paths differ only
    // near their start, so the whole folder path is shown. Sent is unique and shows its name
    // alone.
    const Row rows[] = {
        {{"/media/old/Users/ann/Mail/pop.example.com/Inbox", "/home/ann/Mail/Local Folders/Inbox",
          "/home/ann/Sent"},
         {"Inbox \u2014 /media/old/\u2026/pop.example.com",
          "Inbox \u2014 /home/ann/\u2026/Local Folders", "Sent"}},
        // The same last folder: one more is shown, as many as it takes.
        {{"/media/a/p1/Mail/Local Folders/Inbox", "/media/a/p2/Mail/Local Folders/Inbox"},
         {"Inbox \u2014 /media/a/p1/Mail/Local Folders",
          "Inbox \u2014 /media/a/p2/Mail/Local Folders"}},
        {{"/x/1/2/3/4/Mail/Inbox", "/y/1/2/3/4/Mail/Inbox"},
         {"Inbox \u2014 /x/1/2/3/4/Mail", "Inbox \u2014 /y/1/2/3/4/Mail"}},
        {{"/a/Trash", "/b/Trash"}, {"Trash \u2014 /a", "Trash \u2014 /b"}},
    };
    for (const Row& row : rows) {
        // Every case is compared against its own picks only, so each load must replace the
        // previous list.
        m_view.LoadFileList(row.picks);
        const QAbstractItemModel* model = m_view.model();
        const QModelIndex root = model->index(0, 0);
        QStringList shown;
        for (int at = 0; at < model->rowCount(root); ++at) {
            shown << model->index(at, 0, root).data().toString();
        }
        EXPECT_EQ(shown, row.shown) << shown.join(" | ").toStdString();
    }
}

// A folder's box shows all, some or none of the mailboxes below it; Space ticks the current
// item and the arrow keys move without opening; Return opens.
TEST_F(TreeFldrViewTest, TriStateTicksAndTheKeyboard) {
    // A second mailbox, so that ticking Inbox alone leaves its folders partly ticked.
    m_dir.Write("Mail/Local Folders/Sent", "From - x\r\n");
    const std::string folder = m_dir.Path().string();
    m_view.LoadFolder(folder);
    const QModelIndex inbox = Inbox();
    const QModelIndex local = inbox.parent();
    const QModelIndex mail = local.parent();
    m_view.setFocus();
    // Moving the current item does not open it; only Return or a click on the text does.
    m_view.setCurrentIndex(inbox);
    ASSERT_EQ(m_opened, 0) << "moving onto an item does not open it";

    // Space on Inbox ticks it. Sent is still unticked, so both Local Folders and its parent Mail
    // become partly ticked.
    QTest::keyClick(&m_view, Qt::Key_Space);
    EXPECT_EQ(inbox.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(local.data(Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
    EXPECT_EQ(mail.data(Qt::CheckStateRole).toInt(), Qt::PartiallyChecked);
    EXPECT_EQ(m_saveEnabled.back(), true);

    // A tick on a partly ticked folder ticks all below it; the next one unticks all.
    m_view.setCurrentIndex(local);
    // Space on the partly ticked folder ticks both mailboxes below it, which also fills Mail;
    // CheckedMailboxes then holds those two.
    QTest::keyClick(&m_view, Qt::Key_Space);
    EXPECT_EQ(local.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(mail.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(m_view.CheckedMailboxes().size(), 2u);
    // A second Space on the now fully ticked folder unticks everything, so the last tick signal is
    // false.
    QTest::keyClick(&m_view, Qt::Key_Space);
    EXPECT_EQ(mail.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(m_saveEnabled.back(), false);

    // Two Down presses move the current item off Local Folders without opening anything.
    QTest::keyClick(&m_view, Qt::Key_Down);
    QTest::keyClick(&m_view, Qt::Key_Down);
    EXPECT_EQ(m_opened, 0);
    EXPECT_NE(m_view.currentIndex(), local);
    QTest::keyClick(&m_view, Qt::Key_Return);
    EXPECT_EQ(m_opened, 1);
    // The opened path is the loaded folder joined with the current item's relative path, which is
    // found through the item id role.
    EXPECT_EQ(m_openedMailbox.path,
              m_dir.Path().string() + "/" +
                  m_view.Tree().GetItemPath(
                      m_view.model()
                          ->data(m_view.currentIndex(), CFolderTreeModel::kItemIdRole)
                          .toInt()));
}

TEST_F(TreeFldrViewTest, AClickOnTheTextOpensTheMailboxAndMakesItBold) {
    const QModelIndex inbox = Inbox();
    const QRect item = m_view.visualRect(inbox);
    // Thirty pixels right of the tick box lands on the text, so the click opens the mailbox
    // instead of ticking it.
    const QPoint text(m_view.TickBoxRect(inbox).right() + 30, item.center().y());
    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {}, text);
    EXPECT_EQ(m_opened, 1);
    EXPECT_EQ(m_openedMailbox.path, m_dir.Path().string() + "/Mail/Local Folders/Inbox");
    // A mailbox found by loading a folder has the ProfileMailbox kind.
    EXPECT_EQ(m_openedMailbox.kind, MailboxKind::ProfileMailbox);
    // The opened row is bold, with its own foreground and background colours, and opening it does
    // not tick it.
    EXPECT_TRUE(inbox.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(inbox.data(Qt::ForegroundRole).value<QColor>(), QColor(10, 93, 159));
    EXPECT_EQ(inbox.data(Qt::BackgroundRole).value<QColor>(), QColor(232, 232, 244));
    EXPECT_EQ(inbox.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // A click on a folder selects it but opens nothing.
    QTest::mouseClick(m_view.viewport(), Qt::LeftButton, {},
                      m_view.visualRect(inbox.parent()).center());
    // The count stays at one, because a click on a folder row opens nothing.
    EXPECT_EQ(m_opened, 1);
}

}  // namespace
