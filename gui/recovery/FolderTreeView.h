#pragma once

#include <QTreeView>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/mailbox/CFolderTree.h"

class CFolderTreeModel;
class CTreeItemDelegate;

// The folder tree pane of the recovery page (control id 8994, object name "treeFldrView"):
// a tick box on every item, 16 x 16 images, the opened mailbox in bold.
//
// A click on an item's text, or Return, opens it: mailboxOpened names the mailbox. The arrow
// keys only move. A click on its tick box, or Space, ticks it instead; ticksChanged tells
// whether some mailbox is ticked, one whose file is gone included (also after every load, which
// drops the ticks). GUI thread.
class FolderTreeView final : public QTreeView {
    Q_OBJECT
public:
    explicit FolderTreeView(QWidget* parent = nullptr);
    ~FolderTreeView() override;

    // Fills the tree with the mail folders of the profile folder.
    void LoadFolder(const std::string& folder);
    // Fills the tree with the mailbox files, one item each.
    void LoadFileList(const std::vector<std::string>& files);
    // Empties the tree and forgets its root, so a save started now finds nothing to save.
    void ClearTree();

    [[nodiscard]] const CFolderTree& Tree() const { return m_tree; }
    // Some mailbox is ticked, one whose file is gone included: what enables Save.
    [[nodiscard]] bool HasCheckedMailbox() const {
        return m_tree.HasCheckedMailbox() || !m_tree.CheckedIndexOnlyMailboxes().empty();
    }
    // The ticked mailboxes in tree order, for the save walk; read on the GUI thread.
    [[nodiscard]] std::vector<MailboxRef> CheckedMailboxes() const {
        return m_tree.CheckedMailboxes();
    }
    // The ticked mailboxes whose file is gone, which the save walk leaves out.
    [[nodiscard]] std::vector<IndexOnlyMailboxRef> CheckedIndexOnlyMailboxes() const {
        return m_tree.CheckedIndexOnlyMailboxes();
    }
    [[nodiscard]] QModelIndex IndexOfItem(CFolderTree::ItemId item) const;
    // Where the item's tick box is drawn, in viewport coordinates.
    [[nodiscard]] QRect TickBoxRect(const QModelIndex& index) const;
    // The list no longer shows the opened mailbox (a save listed the ticked ones in turn): no
    // item stays marked as opened or selected, so a click on any mailbox opens it again.
    void ForgetOpenedMailbox();
    // The opened mailbox, when it is the one at path, was listed whole: its item shows the count.
    void ShowMessageCount(const std::string& path, uint64_t messages, uint64_t deleted);

signals:
    void mailboxOpened(const MailboxRef& mailbox);
    void ticksChanged(bool anyMailboxTicked);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect,
                      const QModelIndex& index) const override;

private:
    void Load(const std::function<void()>& fill);
    bool TickAt(const QPoint& position);
    void TickItem(const QModelIndex& index);
    void OpenItem(const QModelIndex& index);
    void ExpandAsTheTreeSays(CFolderTree::ItemId item);

    CFolderTree m_tree;
    CFolderTreeModel* m_model;
    CTreeItemDelegate* m_delegate;
};
