#include "gui/drives/FillDriveTree.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace {

// Item data role of the entry pointer, on column 0.
constexpr int kEntryRole = Qt::UserRole + 1;
constexpr int kSizeColumn = 1;
// Space between a cell's edge and its text.
constexpr int kTextInset = 9;

// Paints a cell: white, the selection colour when its row is selected, the icon and text of the
// cell (elided, never past the cell), and the thin lines after the cell and under it.
class DriveRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QRect cell = option.rect;
        if (cell.isEmpty()) {
            return;
        }
        const QPalette& palette = option.palette;
        const bool enabled = option.state & QStyle::State_Enabled;
        const bool selected = option.state & QStyle::State_Selected;
        painter->save();
        painter->fillRect(cell, selected
                                    ? palette.color(QPalette::Highlight)
                                    : palette.color(enabled ? QPalette::Base : QPalette::Button));
        painter->setPen(palette.color(QPalette::Midlight));
        painter->drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
        painter->drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());

        QRect text = cell.adjusted(2, 1, -2, -1);
        const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
        if (!icon.isNull()) {
            const QSize size = option.decorationSize;
            const QRect at(text.left(), cell.top() + (cell.height() - size.height()) / 2,
                           size.width(), size.height());
            icon.paint(painter, at, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
            text.setLeft(at.right() + 5);
        } else if (index.column() != 0) {
            text.adjust(kTextInset - 2, 0, 0, 0);
        }
        const QFont font = qvariant_cast<QFont>(index.data(Qt::FontRole));
        painter->setFont(index.data(Qt::FontRole).isValid() ? font : option.font);
        painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const Qt::Alignment alignment =
            index.column() == kSizeColumn ? Qt::AlignRight : Qt::AlignLeft;
        painter->drawText(text, alignment | Qt::AlignVCenter | Qt::TextSingleLine,
                          painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight,
                                                            text.width()));
        painter->restore();
    }
};

}  // namespace

void SetUpDriveTree(QTreeWidget& tree, const QFont& font, int width) {
    tree.setColumnCount(3);
    tree.setHeaderLabels({"Drive Name", "Size", "Model"});
    tree.headerItem()->setTextAlignment(kSizeColumn, Qt::AlignRight | Qt::AlignVCenter);
    tree.setFont(font);
    tree.header()->setFont(font);
    tree.header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    tree.header()->setStretchLastSection(false);
    tree.header()->setSectionsMovable(false);
    tree.header()->setMinimumSectionSize(1);
    tree.setColumnWidth(0, static_cast<int>(width * 0.3));
    tree.setColumnWidth(1, static_cast<int>(width * 0.3));
    tree.setColumnWidth(2, static_cast<int>(width * 0.4));
    tree.setIconSize(QSize(16, 16));
    tree.setUniformRowHeights(true);
    tree.setRootIsDecorated(true);
    tree.setSelectionMode(QAbstractItemView::SingleSelection);
    tree.setSelectionBehavior(QAbstractItemView::SelectRows);
    tree.setAllColumnsShowFocus(true);
    tree.setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree.setItemDelegate(new DriveRowDelegate(&tree));
}

void ClearDriveTree(QTreeWidget& tree, std::deque<DriveListEntry>& entries) {
    tree.clear();
    entries.clear();
    tree.repaint();
}

void FillDriveTree(QTreeWidget& tree, const std::vector<DriveTreeRow>& rows,
                   std::deque<DriveListEntry>& entries, const QList<QIcon>& images) {
    QPalette palette = tree.palette();
    palette.setColor(QPalette::Text, QColor(kDriveTreeTextColour.red, kDriveTreeTextColour.green,
                                            kDriveTreeTextColour.blue));
    tree.setPalette(palette);

    QTreeWidgetItem* group = nullptr;
    std::vector<QTreeWidgetItem*> expand;
    for (const DriveTreeRow& row : rows) {
        auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(row.text),
                                                     QString::fromStdString(row.size),
                                                     QString::fromStdString(row.model)});
        item->setTextAlignment(kSizeColumn, Qt::AlignRight | Qt::AlignVCenter);
        if (row.level == 0 || group == nullptr) {
            tree.addTopLevelItem(item);
        } else {
            group->addChild(item);
        }
        item->setIcon(0, images.value(row.image));
        if (row.bold) {
            QFont bold = tree.font();
            bold.setBold(true);
            item->setFont(0, bold);
        }
        if (row.entry) {
            entries.push_back(*row.entry);
            item->setData(0, kEntryRole, QVariant::fromValue(static_cast<void*>(&entries.back())));
        }
        if (row.level == 0) {
            group = item;
        }
        if (row.expanded) {
            expand.push_back(item);
        }
    }
    for (QTreeWidgetItem* item : expand) {
        item->setExpanded(true);
    }
}

const DriveListEntry* DriveEntryOf(const QTreeWidgetItem* item) {
    if (item == nullptr) {
        return nullptr;
    }
    const QVariant data = item->data(0, kEntryRole);
    if (!data.isValid()) {
        return nullptr;
    }
    return static_cast<const DriveListEntry*>(data.value<void*>());
}
