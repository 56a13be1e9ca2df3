#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

#include "engine/mailbox/MailboxSplitter.h"
#include "gui/controls/CWindowMessageTarget.h"
#include "gui/recovery/CDlgProgress.h"

class AppShell;
class MessageHeaderPane;
class MessageListView;
class CMailBodyView;
class FolderTreeView;
class QFrame;
class QTabBar;

// The recovery page, object name "repairFile": the source tabs "Profiles" and "Find"
// above the folder tree on the left; the message list above the header and body panes on the
// right. Every run over a mailbox goes through RunMailbox, under the progress dialog.
//
// While the page exists it is the shell's source of the mailboxes ticked for Save. It runs a
// display run of the last opened mailbox when it is first shown.
class RecoveryPage final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTabControlId = 8995;
    static constexpr int kTallHeader = 110;
    // Room for the sender row below the subject: the 14-pixel captions need 17 pixels in the
    // substitute fonts, so the short header is 64 rather than 60 pixels tall.
    static constexpr int kShortHeader = 64;

    RecoveryPage(AppShell& shell, QWidget* parent);
    ~RecoveryPage() override;

    // Runs over CurrentSourcePath: clears the panes, splits and lists under the progress
    // dialog. In save mode the splitter is handed back for the export (null when the mailbox
    // could not be opened); in display mode the page keeps it and null is returned.
    std::unique_ptr<MailboxSplitter> RunMailbox(RunMode mode);
    // Empties tree, list and panes, then builds the tab's source page (when one is registered).
    void SelectTab(int index);

    [[nodiscard]] MailboxSplitter* Splitter() const { return m_splitter.get(); }
    [[nodiscard]] FolderTreeView* Tree() const { return m_tree; }
    [[nodiscard]] MessageListView* List() const { return m_list; }
    [[nodiscard]] MessageHeaderPane* Header() const { return m_header; }
    [[nodiscard]] CMailBodyView* Body() const { return m_body; }
    [[nodiscard]] QTabBar* Tabs() const { return m_tabBar; }
    [[nodiscard]] QWidget* SourcePage() const { return m_sourcePage.data(); }
    // The dialog of the run in progress, else null.
    [[nodiscard]] CDlgProgress* Progress() const { return m_progress; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Layout();
    void PlaceHeaderAndBody();

    AppShell& m_shell;
    QFrame* m_tabControl;
    QTabBar* m_tabBar;
    QPointer<QWidget> m_sourcePage;
    FolderTreeView* m_tree;
    MessageListView* m_list;
    MessageHeaderPane* m_header;
    CMailBodyView* m_body;
    QRect m_listRect;
    bool m_tallHeader = true;
    bool m_firstShow = true;
    CDlgProgress* m_progress = nullptr;
    std::unique_ptr<MailboxSplitter> m_splitter;
};
