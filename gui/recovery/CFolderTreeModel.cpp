#include "gui/recovery/CFolderTreeModel.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>

#include <algorithm>

using ItemId = CFolderTree::ItemId;

namespace {

const QString kSubfolderSuffix = QStringLiteral(".sbd");

}  // namespace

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
            return DisplayName(id);
        case Qt::ToolTipRole:
            return ToolTip(id);
        case Qt::DecorationRole:
            return item.image >= 0 && static_cast<size_t>(item.image) < m_images.size()
                       ? QVariant(m_images[static_cast<size_t>(item.image)])
                       : QVariant();
        case Qt::CheckStateRole:
            return ShownTick(id);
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

QString CFolderTreeModel::DisplayName(ItemId id) const {
    const CFolderTree::Item& item = m_tree.GetItem(id);
    const QString text = QString::fromStdString(item.text);
    if (m_tree.SourceRoot().empty() && item.kind == CFolderTree::Kind::Mailbox) {
        return QFileInfo(text).fileName();  // a picked file: its name; the folder is the tip
    }
    // Thunderbird keeps the subfolders of "Inbox" in a directory "Inbox.sbd".
    if (item.kind == CFolderTree::Kind::Folder && text.endsWith(kSubfolderSuffix) &&
        text.size() > kSubfolderSuffix.size()) {
        return text.chopped(kSubfolderSuffix.size());
    }
    return text;
}

QString CFolderTreeModel::ToolTip(ItemId id) const {
    const CFolderTree::Item& item = m_tree.GetItem(id);
    const QString text = QString::fromStdString(item.text);
    if (m_tree.SourceRoot().empty() && item.kind == CFolderTree::Kind::Mailbox) {
        return QDir::toNativeSeparators(text);
    }
    if (item.kind == CFolderTree::Kind::Root) {
        return text;
    }
    const QString path = QString::fromStdString(m_tree.SourceRoot() + m_tree.GetItemPath(id));
    return QDir::toNativeSeparators(path);
}

Qt::CheckState CFolderTreeModel::ShownTick(ItemId id) const {
    const CFolderTree::Item& item = m_tree.GetItem(id);
    if (item.children.empty()) {
        return item.checked ? Qt::Checked : Qt::Unchecked;
    }
    // A folder shows what will be saved below it: all, nothing, or some of its mailboxes.
    bool some = false;
    bool all = true;
    std::vector<ItemId> stack(item.children.begin(), item.children.end());
    while (!stack.empty()) {
        const CFolderTree::Item& below = m_tree.GetItem(stack.back());
        stack.pop_back();
        if (below.children.empty()) {
            some = some || below.checked;
            all = all && below.checked;
        } else {
            stack.insert(stack.end(), below.children.begin(), below.children.end());
        }
    }
    if (all) {
        return item.checked || some ? Qt::Checked : Qt::Unchecked;
    }
    return some ? Qt::PartiallyChecked : Qt::Unchecked;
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
