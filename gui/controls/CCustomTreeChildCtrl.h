#pragma once

#include <QTreeWidget>

// The tree inside CColumnTreeCtrl. Each item's text holds every column's text, each followed by
// a tab; the column tree's delegate draws the columns. A click selects an item only on its
// expand button, its icon or its column 0 label (text width + 6 pixels); elsewhere in the row
// it only takes the focus, as the columns to the right are not part of the item.
class CCustomTreeChildCtrl : public QTreeWidget {
    Q_OBJECT

public:
    explicit CCustomTreeChildCtrl(QWidget* parent);

    void SetFirstColumnWidth(int width) { m_firstColumnWidth = width; }
    [[nodiscard]] int FirstColumnWidth() const { return m_firstColumnWidth; }
    void SetOffsetX(int offset) { m_offsetX = offset; }
    [[nodiscard]] int OffsetX() const { return m_offsetX; }
    void SetFullRowSelect(bool on) { m_fullRowSelect = on; }
    [[nodiscard]] bool IsFullRowSelect() const { return m_fullRowSelect; }

    // The right edge, in viewport coordinates, of the area of an item that selects it.
    [[nodiscard]] int SelectableRight(const QModelIndex& index) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    [[nodiscard]] bool OnSelectableArea(const QPoint& point) const;

    int m_firstColumnWidth = 0;
    int m_offsetX = 0;
    bool m_fullRowSelect = false;
};
