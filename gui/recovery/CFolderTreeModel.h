#pragma once

#include <QAbstractItemModel>
#include <QColor>
#include <QIcon>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "engine/mailbox/CFolderTree.h"

// Item model over the engine's folder tree, item for item: one column, the item text with its
// image and tick state, and the opened mailbox in bold on its highlight colours. A picked file is
// shown by its file name, with as much of its folder as tells it apart when another pick has that
// name too (its whole path is the tool tip); a mailbox once listed shows its count
// of messages after its name. A folder's tick shows whether all, some or none of the mailboxes
// below it are ticked. It parses nothing and never changes the tree; the view changes the tree
// and tells the model with Reset or TicksChanged.
class CFolderTreeModel final : public QAbstractItemModel {
    Q_OBJECT
public:
    // The tree's item id and its tick-box state image: an index into the view's 13 x 13 state
    // images, kStateUnticked or kStateTicked.
    static constexpr int kItemIdRole = Qt::UserRole + 1;
    static constexpr int kStateImageRole = Qt::UserRole + 2;
    static constexpr int kStateUnticked = 1;
    static constexpr int kStateTicked = 3;
    static inline const QColor kCurrentText{10, 93, 159};
    static inline const QColor kCurrentBackground{232, 232, 244};

    CFolderTreeModel(const CFolderTree& tree, QObject* parent);

    // The pictures of the items' roles, in CFolderTree::Role order: folder, inbox folder, waste
    // bin, letter.
    void SetImages(std::array<QIcon, 4> images) { m_images = std::move(images); }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    [[nodiscard]] QModelIndex IndexOf(CFolderTree::ItemId item) const;
    [[nodiscard]] CFolderTree::ItemId ItemOf(const QModelIndex& index) const;
    [[nodiscard]] QString DisplayName(CFolderTree::ItemId item) const;
    [[nodiscard]] QString ToolTip(CFolderTree::ItemId item) const;
    [[nodiscard]] Qt::CheckState ShownTick(CFolderTree::ItemId item) const;

    // Wraps a change of the whole tree (load, clear).
    void BeginReset() {
        beginResetModel();
        m_current = CFolderTree::kNoItem;
    }
    void EndReset();
    // After ticks changed anywhere in the tree.
    void TicksChanged();
    // The opened mailbox changed (kNoItem for none).
    void SetCurrentItem(CFolderTree::ItemId item);
    [[nodiscard]] CFolderTree::ItemId CurrentItem() const { return m_current; }
    // The mailbox was listed whole: its name is followed by "(1,234)", or "(1,234, 5 deleted)",
    // until the next reset.
    void SetMessageCount(CFolderTree::ItemId item, uint64_t messages, uint64_t deleted);

private:
    void TicksChanged(CFolderTree::ItemId parent);
    [[nodiscard]] const std::vector<CFolderTree::ItemId>& ShownChildren(
        CFolderTree::ItemId item) const;

    const CFolderTree& m_tree;
    std::array<QIcon, 4> m_images;
    CFolderTree::ItemId m_current = CFolderTree::kNoItem;
    // Per listed mailbox: its messages and how many of them are deleted.
    std::map<CFolderTree::ItemId, std::pair<uint64_t, uint64_t>> m_counts;
    // The folder shown beside a picked file whose name another pick shares.
    std::map<CFolderTree::ItemId, QString> m_pickFolders;
};
