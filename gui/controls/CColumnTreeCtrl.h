#pragma once

#include <QWidget>

#include <array>

class QHeaderView;
class QScrollBar;
class QStandardItemModel;
class QTreeWidgetItem;
class CCustomTreeChildCtrl;

// A tree with columns: a header on top, the inner tree below it and a horizontal scroll bar
// that moves both together. Each item's text carries every column's text followed by a tab
// ("C:\tSize\tModel\t"); GetItemText / SetItemText read and write one column of it.
//
// Use: construct, InsertColumn for each column, then add items with InsertItem (or through
// GetTreeCtrl()). Column 0 cannot be made narrower than the first-column minimum (100).
// Signals of the inner tree and the header reach the owner through GetTreeCtrl()/GetHeaderCtrl().
class CColumnTreeCtrl : public QWidget {
    Q_OBJECT

public:
    enum Format : int { FormatLeft = 0, FormatRight = 1, FormatCenter = 2 };
    // Where a point falls, as HitTest reports it.
    enum HitFlag : int {
        Nowhere = 0x1,
        OnItemIcon = 0x2,
        OnItemLabel = 0x4,
        OnItemIndent = 0x8,
        OnItemButton = 0x10,
        OnItemRight = 0x20,
    };
    struct HitTestInfo {
        QTreeWidgetItem* item = nullptr;
        int flags = Nowhere;
        int column = -1;
    };
    static constexpr int kMaxColumns = 16;

    explicit CColumnTreeCtrl(QWidget* parent = nullptr);

    // Returns the index of the new column, or -1 past the sixteenth.
    int InsertColumn(int column, const QString& heading, int format = FormatLeft, int width = -1);
    bool DeleteColumn(int column);
    [[nodiscard]] int ColumnCount() const;
    [[nodiscard]] int ColumnWidth(int column) const;

    QTreeWidgetItem* InsertItem(const QString& itemText, QTreeWidgetItem* parent = nullptr);
    [[nodiscard]] QString GetItemText(const QTreeWidgetItem* item, int column) const;
    void SetItemText(QTreeWidgetItem* item, int column, const QString& text);

    [[nodiscard]] CCustomTreeChildCtrl* GetTreeCtrl() const { return m_tree; }
    [[nodiscard]] QHeaderView* GetHeaderCtrl() const { return m_header; }
    [[nodiscard]] QScrollBar* GetScrollBar() const { return m_scrollBar; }
    void SetFirstColumnMinWidth(int width) { m_firstColumnMinimum = width; }
    [[nodiscard]] int FirstColumnMinWidth() const { return m_firstColumnMinimum; }
    [[nodiscard]] int TextInset() const { return m_textInset; }
    [[nodiscard]] int ScrollPosition() const { return m_scrollPosition; }
    [[nodiscard]] int TotalWidth() const { return m_totalWidth; }
    [[nodiscard]] int ColumnFormat(int column) const;

    // point is in this control's coordinates.
    [[nodiscard]] HitTestInfo HitTest(const QPoint& point) const;

    // Scrolls horizontally to a pixel offset (clamped to the content).
    void ScrollTo(int position);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void ReadColumnWidths();
    void OnSectionResized(int column, int oldSize, int newSize);
    void UpdateColumns();
    [[nodiscard]] int NeededWidth() const;
    [[nodiscard]] bool VerticalBarVisible() const;

    CCustomTreeChildCtrl* m_tree = nullptr;
    QScrollBar* m_scrollBar = nullptr;
    QHeaderView* m_header = nullptr;
    QHeaderView* m_filler = nullptr;
    QStandardItemModel* m_headerModel = nullptr;
    QStandardItemModel* m_fillerModel = nullptr;
    int m_headerHeight = 0;
    int m_totalWidth = 0;
    int m_scrollPosition = 0;
    int m_textInset = 9;
    int m_firstColumnMinimum = 100;
    bool m_laying = false;
    std::array<int, kMaxColumns> m_widths{};
    std::array<int, kMaxColumns> m_formats{};
};
