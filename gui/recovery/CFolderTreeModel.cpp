#include "gui/recovery/CFolderTreeModel.h"

#include <QFont>

#include <algorithm>

using ItemId = CFolderTree::ItemId;

CFolderTreeModel::CFolderTreeModel(const CFolderTree& tree, QObject* parent)
    : QAbstractItemModel(parent), m_tree(tree) {}

QModelIndex CFolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column != 0) {
        return {};
    }
    if (!parent.isValid()) {
        return row == 0 && m_tree.Root() != CFolderTree::kNoItem
                   ? createIndex(0, 0, static_cast<quintptr>(m_tree.Root()))
                   : QModelIndex();
    }
    const auto& children = m_tree.GetItem(ItemOf(parent)).children;
    if (static_cast<size_t>(row) >= children.size()) {
        return {};
    }
    return createIndex(row, 0, static_cast<quintptr>(children[static_cast<size_t>(row)]));
}

QModelIndex CFolderTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) {
        return {};
    }
    return IndexOf(m_tree.GetItem(ItemOf(child)).parent);
}

int CFolderTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return m_tree.Root() != CFolderTree::kNoItem ? 1 : 0;
    }
    if (parent.column() != 0) {
        return 0;
    }
    return static_cast<int>(m_tree.GetItem(ItemOf(parent)).children.size());
}

int CFolderTreeModel::columnCount(const QModelIndex& /*parent*/) const {
    return 1;
}

QVariant CFolderTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    const ItemId id = ItemOf(index);
    const CFolderTree::Item& item = m_tree.GetItem(id);
    const bool current = id == m_current;
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return QString::fromStdString(item.text);
        case Qt::DecorationRole:
            return item.image >= 0 && static_cast<size_t>(item.image) < m_images.size()
                       ? QVariant(m_images[static_cast<size_t>(item.image)])
                       : QVariant();
        case Qt::CheckStateRole:
            return item.checked ? Qt::Checked : Qt::Unchecked;
        case Qt::FontRole:
            if (current) {
                QFont bold;
                bold.setBold(true);
                return bold;
            }
            return {};
        case Qt::ForegroundRole:
            return current ? QVariant(kCurrentText) : QVariant();
        case Qt::BackgroundRole:
            return current ? QVariant(kCurrentBackground) : QVariant();
        case kItemIdRole:
            return id;
        case kStateImageRole:
            return item.State();
        default:
            return {};
    }
}

Qt::ItemFlags CFolderTreeModel::flags(const QModelIndex& index) const {
    // Not user-checkable: the view handles tick-box clicks itself, with the propagation rules.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QModelIndex CFolderTreeModel::IndexOf(ItemId item) const {
    if (!m_tree.IsValid(item)) {
        return {};
    }
    const ItemId parent = m_tree.GetItem(item).parent;
    if (parent == CFolderTree::kNoItem) {
        return createIndex(0, 0, static_cast<quintptr>(item));
    }
    const auto& siblings = m_tree.GetItem(parent).children;
    const auto row = std::find(siblings.begin(), siblings.end(), item) - siblings.begin();
    return createIndex(static_cast<int>(row), 0, static_cast<quintptr>(item));
}

ItemId CFolderTreeModel::ItemOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<ItemId>(index.internalId()) : CFolderTree::kNoItem;
}

void CFolderTreeModel::TicksChanged() {
    if (m_tree.Root() == CFolderTree::kNoItem) {
        return;
    }
    const QModelIndex root = IndexOf(m_tree.Root());
    emit dataChanged(root, root, {Qt::CheckStateRole, kStateImageRole});
    TicksChanged(m_tree.Root());
}

void CFolderTreeModel::TicksChanged(ItemId parent) {
    const auto& children = m_tree.GetItem(parent).children;
    if (children.empty()) {
        return;
    }
    emit dataChanged(IndexOf(children.front()), IndexOf(children.back()),
                     {Qt::CheckStateRole, kStateImageRole});
    for (const ItemId child : children) {
        TicksChanged(child);
    }
}

void CFolderTreeModel::SetCurrentItem(ItemId item) {
    const ItemId old = m_current;
    m_current = item;
    for (const ItemId changed : {old, item}) {
        const QModelIndex at = IndexOf(changed);
        if (at.isValid()) {
            emit dataChanged(at, at, {Qt::FontRole, Qt::ForegroundRole, Qt::BackgroundRole});
        }
    }
}
