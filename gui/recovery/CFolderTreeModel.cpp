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
    const auto& children = ShownChildren(ItemOf(parent));
    if (static_cast<size_t>(row) >= children.size()) {
        return {};
    }
    return createIndex(row, 0, static_cast<quintptr>(children[static_cast<size_t>(row)]));
}

QModelIndex CFolderTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) {
        return {};
    }
    return IndexOf(ShownParent(ItemOf(child)));
}

int CFolderTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return m_tree.Root() != CFolderTree::kNoItem ? 1 : 0;
    }
    if (parent.column() != 0) {
        return 0;
    }
    return static_cast<int>(ShownChildren(ItemOf(parent)).size());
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
            return m_images[static_cast<size_t>(item.role)];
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
            if (current) {
                return QVariant(kCurrentText);
            }
            // A folder that could not be listed, or a file that is not mail, is greyed; its
            // tooltip says why.
            return item.unreadable.empty() && item.refused.empty() ? QVariant()
                                                                   : QVariant(QColor(Qt::gray));
        case Qt::BackgroundRole:
            return current ? QVariant(kCurrentBackground) : QVariant();
        case kItemIdRole:
            return id;
        case kStateImageRole:
            return item.checked ? kStateTicked : kStateUnticked;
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
    QString name = QString::fromStdString(item.text);
    if (m_tree.SourceRoot().empty() && item.kind == CFolderTree::Kind::Mailbox) {
        name = QFileInfo(name).fileName();  // a picked file: its name; the folder is the tip
    } else if (item.kind == CFolderTree::Kind::Folder && name.endsWith(kSubfolderSuffix) &&
               name.size() > kSubfolderSuffix.size()) {
        // Thunderbird keeps the subfolders of "Inbox" in a directory "Inbox.sbd".
        name.chop(kSubfolderSuffix.size());
    }
    // A leftover says what it is after its name, so it is not taken for the folder itself.
    if (!item.note.empty()) {
        name += QStringLiteral(" \u2014 ") + QString::fromStdString(item.note);
    }
    return name;
}

QString CFolderTreeModel::ToolTip(ItemId id) const {
    const CFolderTree::Item& item = m_tree.GetItem(id);
    const QString text = QString::fromStdString(item.text);
    if (m_tree.SourceRoot().empty() && item.kind == CFolderTree::Kind::Mailbox) {
        return item.refused.empty()
                   ? QDir::toNativeSeparators(text)
                   : QDir::toNativeSeparators(text) + "\n" + QString::fromStdString(item.refused);
    }
    if (item.kind == CFolderTree::Kind::Root) {
        return text;
    }
    const QString path = QString::fromStdString(m_tree.SourceRoot() + m_tree.GetItemPath(id));
    for (const std::string* why : {&item.unreadable, &item.refused, &item.note}) {
        if (!why->empty()) {
            return QDir::toNativeSeparators(path) + "\n" + QString::fromStdString(*why);
        }
    }
    // A mailbox shows its NAME.sbd folder's children: when that folder could not be listed,
    // the mailbox's tip says so.
    const ItemId merged = static_cast<size_t>(id) < m_subfolders.size()
                              ? m_subfolders[static_cast<size_t>(id)]
                              : CFolderTree::kNoItem;
    if (m_tree.IsValid(merged) && !m_tree.GetItem(merged).unreadable.empty()) {
        return QDir::toNativeSeparators(path) +
               "\nsubfolders: " + QString::fromStdString(m_tree.GetItem(merged).unreadable);
    }
    return QDir::toNativeSeparators(path);
}

Qt::CheckState CFolderTreeModel::ShownTick(ItemId id) const {
    const CFolderTree::Item& item = m_tree.GetItem(id);
    const auto& shown = ShownChildren(id);
    if (shown.empty()) {
        return item.checked ? Qt::Checked : Qt::Unchecked;
    }
    // A folder shows what will be saved below it: all, nothing, or some of its mailboxes; a
    // mailbox shown with its subfolders counts itself as well.
    bool some = item.kind == CFolderTree::Kind::Mailbox && item.checked;
    bool all = item.kind != CFolderTree::Kind::Mailbox || item.checked;
    std::vector<ItemId> stack(shown.begin(), shown.end());
    while (!stack.empty()) {
        const ItemId at = stack.back();
        stack.pop_back();
        const CFolderTree::Item& below = m_tree.GetItem(at);
        const auto& next = ShownChildren(at);
        if (next.empty() || below.kind == CFolderTree::Kind::Mailbox) {
            some = some || below.checked;
            all = all && below.checked;
        }
        stack.insert(stack.end(), next.begin(), next.end());
    }
    if (all) {
        return item.checked || some ? Qt::Checked : Qt::Unchecked;
    }
    return some ? Qt::PartiallyChecked : Qt::Unchecked;
}

void CFolderTreeModel::EndReset() {
    // Thunderbird keeps the subfolders of mailbox "X" in a directory "X.sbd" beside it; people
    // know them as X's children. Where both exist the directory is not shown and its children
    // appear under the mailbox. The engine's tree, and so every path, stays as on disk.
    const size_t count = m_tree.ItemCount();
    m_shownChildren.assign(count, {});
    m_shownParent.assign(count, CFolderTree::kNoItem);
    m_subfolders.assign(count, CFolderTree::kNoItem);
    m_hidden.assign(count, false);
    for (size_t i = 0; i < count; ++i) {
        m_shownParent[i] = m_tree.GetItem(static_cast<ItemId>(i)).parent;
    }
    for (size_t i = 0; i < count; ++i) {
        const auto id = static_cast<ItemId>(i);
        const CFolderTree::Item& item = m_tree.GetItem(id);
        for (const ItemId child : item.children) {
            const CFolderTree::Item& node = m_tree.GetItem(child);
            if (node.kind != CFolderTree::Kind::Folder ||
                !node.text.ends_with(kSubfolderSuffix.toStdString())) {
                continue;
            }
            const std::string base = node.text.substr(0, node.text.size() - 4);
            for (const ItemId sibling : item.children) {
                const CFolderTree::Item& candidate = m_tree.GetItem(sibling);
                if (candidate.kind == CFolderTree::Kind::Mailbox && candidate.text == base) {
                    m_subfolders[static_cast<size_t>(sibling)] = child;
                    m_shownParent[static_cast<size_t>(child)] = sibling;
                    m_hidden[static_cast<size_t>(child)] = true;
                    break;
                }
            }
        }
    }
    for (size_t i = 0; i < count; ++i) {
        const auto id = static_cast<ItemId>(i);
        for (const ItemId child : m_tree.GetItem(id).children) {
            if (IsMergedSubfolder(child)) {
                continue;
            }
            m_shownChildren[i].push_back(child);
        }
        if (const ItemId merged = m_subfolders[i]; merged != CFolderTree::kNoItem) {
            for (const ItemId grandchild : m_tree.GetItem(merged).children) {
                m_shownChildren[i].push_back(grandchild);
                m_shownParent[static_cast<size_t>(grandchild)] = id;
            }
        }
    }
    endResetModel();
}

bool CFolderTreeModel::IsMergedSubfolder(ItemId item) const {
    return m_tree.IsValid(item) && static_cast<size_t>(item) < m_hidden.size() &&
           m_hidden[static_cast<size_t>(item)];
}

CFolderTree::ItemId CFolderTreeModel::MergedSubfolder(ItemId mailbox) const {
    return m_tree.IsValid(mailbox) && static_cast<size_t>(mailbox) < m_subfolders.size()
               ? m_subfolders[static_cast<size_t>(mailbox)]
               : CFolderTree::kNoItem;
}

CFolderTree::ItemId CFolderTreeModel::ShownItem(ItemId item) const {
    return IsMergedSubfolder(item) ? m_shownParent[static_cast<size_t>(item)] : item;
}

const std::vector<CFolderTree::ItemId>& CFolderTreeModel::ShownChildren(ItemId item) const {
    static const std::vector<ItemId> none;
    return m_tree.IsValid(item) && static_cast<size_t>(item) < m_shownChildren.size()
               ? m_shownChildren[static_cast<size_t>(item)]
               : none;
}

CFolderTree::ItemId CFolderTreeModel::ShownParent(ItemId item) const {
    return m_tree.IsValid(item) && static_cast<size_t>(item) < m_shownParent.size()
               ? m_shownParent[static_cast<size_t>(item)]
               : CFolderTree::kNoItem;
}

QModelIndex CFolderTreeModel::IndexOf(ItemId item) const {
    if (!m_tree.IsValid(item) || IsMergedSubfolder(item)) {
        return {};
    }
    const ItemId parent = ShownParent(item);
    if (parent == CFolderTree::kNoItem) {
        return createIndex(0, 0, static_cast<quintptr>(item));
    }
    const auto& siblings = ShownChildren(parent);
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
    const auto& children = ShownChildren(parent);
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
