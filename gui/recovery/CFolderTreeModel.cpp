#include "gui/recovery/CFolderTreeModel.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QLocale>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <map>
#include <vector>

using ItemId = CFolderTree::ItemId;

namespace {

// The folders of picked files that share one name, as short as still tells them apart: the
// start of the path (which disk or home) and as many of its last folders as it takes, the
// middle left out ("/media/old/…/Mail/pop.example.com"); a short path whole.
QStringList ShownFolders(const QStringList& paths) {
    constexpr qsizetype kHead = 2;
    std::vector<QStringList> parts;
    for (const QString& path : paths) {
        parts.push_back(QDir::fromNativeSeparators(QFileInfo(path).path()).split('/'));
    }
    const auto tail = [](const QStringList& folder, qsizetype count) {
        return folder.mid(std::max<qsizetype>(0, folder.size() - count)).join('/');
    };
    qsizetype longest = 0;
    for (const QStringList& folder : parts) {
        longest = std::max(longest, folder.size());
    }
    qsizetype count = 1;
    for (; count < longest; ++count) {
        QSet<QString> tails;
        for (const QStringList& folder : parts) {
            tails.insert(tail(folder, count));
        }
        if (tails.size() == static_cast<qsizetype>(parts.size())) {
            break;
        }
    }
    QStringList shown;
    for (const QStringList& folder : parts) {
        // An absolute path's first part is empty: the head then names the root's first folder.
        const qsizetype head = folder.value(0).isEmpty() ? kHead + 1 : kHead;
        shown << QDir::toNativeSeparators(
            folder.size() <= head + count
                ? folder.join('/')
                : folder.mid(0, head).join('/') + QStringLiteral("/\u2026/") + tail(folder, count));
    }
    return shown;
}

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
    const ItemId item = ItemOf(child);
    return m_tree.IsValid(item) ? IndexOf(m_tree.GetItem(item).parent) : QModelIndex();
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
            // tooltip says why. A mailbox whose sub-folders could not be listed still reads.
            return (item.kind == CFolderTree::Kind::Mailbox || item.unreadable.empty()) &&
                           item.refused.empty()
                       ? QVariant()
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
        // A picked file: its name, and its folder where another pick has the same name (two
        // Inboxes from two accounts); the whole path is the tip.
        name = QFileInfo(name).fileName();
        if (const auto folder = m_pickFolders.find(id); folder != m_pickFolders.end()) {
            name += QStringLiteral(" \u2014 ") + folder->second;
        }
    }
    if (const auto counted = m_counts.find(id); counted != m_counts.end()) {
        const QLocale english(QLocale::English);
        const auto [messages, deleted] = counted->second;
        name += " (" + english.toString(static_cast<qulonglong>(messages));
        if (deleted > 0) {
            name += ", " + english.toString(static_cast<qulonglong>(deleted)) + " deleted";
        }
        name += ")";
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
    const QString path = QDir::toNativeSeparators(
        QString::fromStdString(m_tree.SourceRoot() + m_tree.GetItemPath(id)));
    if (item.kind != CFolderTree::Kind::Mailbox && !item.unreadable.empty()) {
        return path + "\n" + QString::fromStdString(item.unreadable);
    }
    for (const std::string* why : {&item.refused, &item.note}) {
        if (!why->empty()) {
            return path + "\n" + QString::fromStdString(*why);
        }
    }
    // A mailbox shows its NAME.sbd folder's children: when that folder could not be listed,
    // the mailbox's tip says so.
    if (!item.unreadable.empty()) {
        return path + "\nsubfolders: " + QString::fromStdString(item.unreadable);
    }
    return path;
}

Qt::CheckState CFolderTreeModel::ShownTick(ItemId id) const {
    const CFolderTree::Item& item = m_tree.GetItem(id);
    if (item.children.empty()) {
        return item.checked ? Qt::Checked : Qt::Unchecked;
    }
    // A folder shows what will be saved below it: all, nothing, or some of its mailboxes; a
    // mailbox shown with its subfolders counts itself as well.
    bool some = item.kind == CFolderTree::Kind::Mailbox && item.checked;
    bool all = item.kind != CFolderTree::Kind::Mailbox || item.checked;
    std::vector<ItemId> stack(item.children.begin(), item.children.end());
    while (!stack.empty()) {
        const ItemId at = stack.back();
        stack.pop_back();
        const CFolderTree::Item& below = m_tree.GetItem(at);
        if (below.children.empty() || below.kind == CFolderTree::Kind::Mailbox) {
            some = some || below.checked;
            all = all && below.checked;
        }
        stack.insert(stack.end(), below.children.begin(), below.children.end());
    }
    if (all) {
        return item.checked || some ? Qt::Checked : Qt::Unchecked;
    }
    return some ? Qt::PartiallyChecked : Qt::Unchecked;
}

void CFolderTreeModel::EndReset() {
    m_counts.clear();
    m_pickFolders.clear();
    if (m_tree.SourceRoot().empty() && m_tree.Root() != CFolderTree::kNoItem) {
        std::map<QString, std::vector<ItemId>> byName;
        for (const ItemId child : m_tree.GetItem(m_tree.Root()).children) {
            byName[QFileInfo(QString::fromStdString(m_tree.GetItem(child).text)).fileName()]
                .push_back(child);
        }
        for (const auto& [name, items] : byName) {
            if (items.size() < 2) {
                continue;
            }
            QStringList paths;
            for (const ItemId item : items) {
                paths << QString::fromStdString(m_tree.GetItem(item).text);
            }
            const QStringList folders = ShownFolders(paths);
            for (size_t i = 0; i < items.size(); ++i) {
                m_pickFolders[items[i]] = folders[static_cast<qsizetype>(i)];
            }
        }
    }
    endResetModel();
}

const std::vector<CFolderTree::ItemId>& CFolderTreeModel::ShownChildren(ItemId item) const {
    static const std::vector<ItemId> none;
    return m_tree.IsValid(item) ? m_tree.GetItem(item).children : none;
}

QModelIndex CFolderTreeModel::IndexOf(ItemId item) const {
    if (!m_tree.IsValid(item)) {
        return {};
    }
    const ItemId parent = m_tree.GetItem(item).parent;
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

void CFolderTreeModel::SetMessageCount(ItemId item, uint64_t messages, uint64_t deleted) {
    const QModelIndex at = IndexOf(item);
    if (!at.isValid()) {
        return;
    }
    m_counts[item] = {messages, deleted};
    emit dataChanged(at, at, {Qt::DisplayRole});
}
