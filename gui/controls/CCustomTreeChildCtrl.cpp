#include "gui/controls/CCustomTreeChildCtrl.h"

#include <QMouseEvent>

#include "gui/controls/ColumnText.h"

CCustomTreeChildCtrl::CCustomTreeChildCtrl(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformRowHeights(true);
    setMouseTracking(false);
    setAllColumnsShowFocus(true);
    setIconSize(QSize(16, 16));
    // The column tree's delegate paints the selection on the label itself; the tree's own
    // highlight would also cover the indentation.
    QPalette colours = palette();
    colours.setColor(QPalette::Highlight, Qt::transparent);
    setPalette(colours);
}

int CCustomTreeChildCtrl::SelectableRight(const QModelIndex& index) const {
    const QRect item = visualRect(index);
    const int iconWidth = index.data(Qt::DecorationRole).isNull() ? 0 : iconSize().width() + 4;
    const QString first = ColumnText::Split(index.data(Qt::DisplayRole).toString()).value(0);
    return item.left() + iconWidth + fontMetrics().horizontalAdvance(first) + 6;
}

bool CCustomTreeChildCtrl::OnSelectableArea(const QPoint& point) const {
    const QModelIndex index = indexAt(point);
    if (!index.isValid()) {
        // Left of the item: the indentation and the expand button, which the tree handles.
        const QModelIndex row = indexAt(QPoint(viewport()->width() - 1, point.y()));
        return row.isValid() && point.x() < visualRect(row).left();
    }
    return m_fullRowSelect || point.x() < SelectableRight(index);
}

void CCustomTreeChildCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !OnSelectableArea(event->position().toPoint())) {
        setFocus(Qt::MouseFocusReason);
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void CCustomTreeChildCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !OnSelectableArea(event->position().toPoint())) {
        setFocus(Qt::MouseFocusReason);
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}
