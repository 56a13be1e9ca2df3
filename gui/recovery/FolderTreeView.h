#pragma once

#include <QTreeView>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/mailbox/CFolderTree.h"
#include "gui/controls/CWindowMessageTarget.h"

class CFolderTreeModel;
class CTreeItemDelegate;

// The folder tree pane of the recovery page (control id 8994, object name "treeFldrView"):
// a tick box on every item, 16 x 16 images, the opened mailbox in bold.
//
// Messages (Send, on the GUI thread or from a worker):
//   WM_APP_LOAD_TREE, lParam 0: wParam is a const std::string* naming the profile folder;
//                     lParam 1: wParam is a const std::vector<std::string>* of mailbox files;
//                     any other lParam leaves the tree empty.
//   WM_APP_CLEAR_TREE: empties the tree.
// A click on an item's text, or Return, opens it (sets CurrentSourcePath, then calls the open
// hook); the arrow keys only move. A click on its tick box, or Space, ticks it instead and calls
// the Save-enable hook with whether some mailbox is ticked. The owner sets both hooks.
class FolderTreeView final : public QTreeView, public CWindowMessageTarget {
    Q_OBJECT
public:
    static constexpr int kControlId = 8994;

    explicit FolderTreeView(QWidget* parent = nullptr);
    ~FolderTreeView() override;

    // Asks the recovery page to run over CurrentSourcePath for display.
    void SetOpenMailboxHook(std::function<void()> hook) { m_openMailbox = std::move(hook); }
    // Enables or disables Save.
    void SetSaveEnableHook(std::function<void(bool)> hook) { m_saveEnable = std::move(hook); }

    [[nodiscard]] const CFolderTree& Tree() const { return m_tree; }
    [[nodiscard]] bool HasCheckedMailbox() const { return m_tree.HasCheckedMailbox(); }
    // The ticked mailboxes in tree order, for the save walk; read on the GUI thread.
    [[nodiscard]] std::vector<MailboxRef> CheckedMailboxes() const {
        return m_tree.CheckedMailboxes();
    }
    [[nodiscard]] QModelIndex IndexOfItem(CFolderTree::ItemId item) const;
    // Where the item's tick box is drawn, in viewport coordinates.
    [[nodiscard]] QRect TickBoxRect(const QModelIndex& index) const;
    // The list no longer shows the opened mailbox (a save listed the ticked ones in turn): no
    // item stays marked as opened or selected, so a click on any mailbox opens it again.
    void ForgetOpenedMailbox();

protected:
    intptr_t HandleMessage(int code, uintptr_t wParam, intptr_t lParam) override;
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
    std::function<void()> m_openMailbox;
    std::function<void(bool)> m_saveEnable;
};
