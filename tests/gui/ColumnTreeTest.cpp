/*
 * Tests a three-column tree control through its public calls. The control stores each item's texts
 * as one tab-separated string in column 0. Other tests cover the first column's minimum width when
 * its header edge is dragged, hit testing that counts the header height and the horizontal scroll,
 * scroll clamping that moves header and tree together, and column deletion. Every test starts from
 * the fixture's columns of 150, 100 and 200 on a shown control 500 wide.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidgetItem>

#include "gui/controls/CColumnTreeCtrl.h"
#include "gui/controls/CCustomTreeChildCtrl.h"

namespace {

// The drive page's three columns.
class ColumnTree : public testing::Test {
protected:
    // The widths add up to 450, so at 500 wide every column fits. show() lays the control out so
    // that header heights and item rects hold real values.
    void SetUp() override {
        m_tree.resize(500, 200);
        m_tree.InsertColumn(0, "Drive Name", CColumnTreeCtrl::FormatLeft, 150);
        m_tree.InsertColumn(1, "Size", CColumnTreeCtrl::FormatRight, 100);
        m_tree.InsertColumn(2, "Model", CColumnTreeCtrl::FormatLeft, 200);
        m_tree.show();
    }
    CColumnTreeCtrl m_tree;
};

TEST_F(ColumnTree, SetItemTextRebuildsTheTabSeparatedText) {
    QTreeWidgetItem* item = m_tree.InsertItem("sda");
    m_tree.SetItemText(item, 2, "Disk model");
    // Setting column 2 while only column 0 exists fills column 1 with an empty field, and every
    // field ends in a tab: "sda" + "\t" + "" + "\t" + "Disk model" + "\t".
    EXPECT_EQ(item->text(0), "sda\t\tDisk model\t");
    m_tree.SetItemText(item, 1, "465.76 GB");
    EXPECT_EQ(item->text(0), "sda\t465.76 GB\tDisk model\t");
    EXPECT_EQ(m_tree.GetItemText(item, 0), "sda");
    EXPECT_EQ(m_tree.GetItemText(item, 1), "465.76 GB");
    EXPECT_EQ(m_tree.GetItemText(item, 2), "Disk model");
    // A column past the end reads back as an empty string.
    EXPECT_EQ(m_tree.GetItemText(item, 5), "");
}

TEST_F(ColumnTree, TheFirstColumnCannotBeDraggedBelowItsMinimum) {
    QHeaderView* header = m_tree.GetHeaderCtrl();
    const int y = header->height() / 2;
    // x = 149 is one pixel inside the right edge of column 0, so the press grabs its resize handle
    // before dragging to 40.
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(149, y));
    QTest::mouseMove(header->viewport(), QPoint(40, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(40, y));
    // The drag aims at a width of about 40 but stops at 100, so the total becomes 100 + 100 + 200
    // = 400.
    EXPECT_EQ(header->sectionSize(0), 100);
    EXPECT_EQ(m_tree.ColumnWidth(0), 100);
    EXPECT_EQ(m_tree.TotalWidth(), 400);

    // A resize made on the header reaches both the control's own width record and the inner tree's
    // first column.
    header->resizeSection(0, 180);
    EXPECT_EQ(m_tree.ColumnWidth(0), 180) << "wider is fine";
    EXPECT_EQ(m_tree.GetTreeCtrl()->FirstColumnWidth(), 180);
}

TEST_F(ColumnTree, HitTestNamesTheItemAndTheColumnUnderThePoint) {
    QTreeWidgetItem* first = m_tree.InsertItem("sda\t465.76 GB\tDisk\t");
    m_tree.InsertItem("sdb\t1.82 TB\tOther\t");
    const QRect row = m_tree.GetTreeCtrl()->visualItemRect(first);
    const int headerHeight = m_tree.GetHeaderCtrl()->height();
    // Turns the row centre, given in tree viewport coordinates, into control coordinates by adding
    // the header height and the tree's frame.
    const int y = headerHeight + m_tree.GetTreeCtrl()->frameWidth() + row.center().y();

    // Columns span 0..150, 150..250 and 250..450, so x = 200 falls in Size, which is
    // right-aligned, hence OnItemRight.
    const CColumnTreeCtrl::HitTestInfo inSize = m_tree.HitTest(QPoint(200, y));
    EXPECT_EQ(inSize.item, first);
    EXPECT_EQ(inSize.column, 1);
    EXPECT_EQ(inSize.flags, CColumnTreeCtrl::OnItemRight);

    m_tree.resize(300, 200);
    m_tree.ScrollTo(100);
    ASSERT_EQ(m_tree.ScrollPosition(), 100);
    // Scrolled by 100, x = 200 becomes content x = 300, which lies in column 2 (250..450).
    EXPECT_EQ(m_tree.HitTest(QPoint(200, y)).column, 2) << "the scroll position counts";
    EXPECT_EQ(m_tree.HitTest(QPoint(200, 2)).item, nullptr) << "the header is no item";
}

TEST_F(ColumnTree, ScrollingIsClampedToTheColumnsAndMovesTheHeader) {
    m_tree.resize(300, 200);
    // At 300 wide the 450 of columns need a scroll bar, and an oversized request is clamped to a
    // limit above 0 and no more than TotalWidth.
    m_tree.ScrollTo(10000);
    const int limit = m_tree.ScrollPosition();
    EXPECT_GT(limit, 0);
    EXPECT_LE(limit, m_tree.TotalWidth());
    EXPECT_TRUE(m_tree.GetScrollBar()->isVisible());
    EXPECT_EQ(m_tree.GetHeaderCtrl()->x(), -limit);
    EXPECT_EQ(m_tree.GetTreeCtrl()->x(), -limit);
    m_tree.ScrollTo(-20);
    EXPECT_EQ(m_tree.ScrollPosition(), 0);

    m_tree.resize(800, 200);
    EXPECT_FALSE(m_tree.GetScrollBar()->isVisible()) << "everything fits";
}

TEST_F(ColumnTree, DeletingAColumnShiftsTheFormatsAndWidths) {
    ASSERT_TRUE(m_tree.DeleteColumn(1));
    EXPECT_EQ(m_tree.ColumnCount(), 2);
    // The former column 2 moves to index 1 with its width of 200 and left format; the total is 150
    // + 200 = 350.
    EXPECT_EQ(m_tree.ColumnWidth(1), 200);
    EXPECT_EQ(m_tree.ColumnFormat(1), CColumnTreeCtrl::FormatLeft);
    EXPECT_EQ(m_tree.TotalWidth(), 350);
    EXPECT_FALSE(m_tree.DeleteColumn(5));
}

}  // namespace
