#include "gui/drives/FillDriveTree.h"

#include <QTreeWidgetItem>

#include "gui/controls/CColumnTreeCtrl.h"
#include "gui/controls/CCustomTreeChildCtrl.h"

namespace {

// Item data role of the entry pointer; column 0 holds every column's text.
constexpr int kEntryRole = Qt::UserRole + 1;

}  // namespace

void ClearDriveTree(CColumnTreeCtrl& tree, std::deque<DriveListEntry>& entries) {
    tree.GetTreeCtrl()->clear();
    entries.clear();
    tree.repaint();
}

void FillDriveTree(CColumnTreeCtrl& tree, const std::vector<DriveTreeRow>& rows,
                   std::deque<DriveListEntry>& entries, const QList<QIcon>& images) {
    QPalette palette = tree.palette();
    palette.setColor(QPalette::Text, QColor(kDriveTreeTextColour.red, kDriveTreeTextColour.green,
                                            kDriveTreeTextColour.blue));
    tree.setPalette(palette);

    QTreeWidgetItem* group = nullptr;
    std::vector<QTreeWidgetItem*> expand;
    for (const DriveTreeRow& row : rows) {
        QTreeWidgetItem* parent = row.level == 0 ? nullptr : group;
        QTreeWidgetItem* item = tree.InsertItem(QString::fromStdString(row.text), parent);
        tree.SetItemText(item, 1, QString::fromStdString(row.size));
        tree.SetItemText(item, 2, QString::fromStdString(row.model));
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
