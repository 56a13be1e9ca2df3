#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

#include "engine/mailbox/MailboxSplitter.h"
#include "gui/controls/CWindowMessageTarget.h"
#include "gui/recovery/CDlgProgress.h"

class AppShell;
class MessageHeaderPane;
class MessageListPanel;
class MessageListView;
class CMailBodyView;
class FolderTreeView;
class QFrame;
class QLabel;
class QSplitter;
class QTabBar;

// The recovery page, object name "repairFile": the source tabs "Profiles" and "Find"
// above the folder tree on the left; the message list above the header and body panes on the
// right. Splitters the user can drag part the tree from the list and the list from the preview;
// their positions are kept in the GUI settings between runs. Every run over a mailbox goes
// through RunMailbox, under the progress dialog.
//
// While the page exists it is the shell's source of the mailboxes ticked for Save. It runs a
// display run of the last opened mailbox when it is first shown.
class RecoveryPage final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTabControlId = 8995;

    RecoveryPage(AppShell& shell, QWidget* parent);
    ~RecoveryPage() override;

    // Runs over CurrentSourcePath: clears the panes, splits and lists under the progress
    // dialog. In save mode the splitter is handed back for the export (null when the mailbox
    // could not be opened); in display mode the page keeps it and null is returned.
    std::unique_ptr<MailboxSplitter> RunMailbox(RunMode mode);
    // Empties tree, list and panes, then builds the tab's source page (when one is registered).
    void SelectTab(int index);
    // A line in the page telling why the tree or the list is empty (no profile, a missing
    // folder, a file without messages); an empty text hides it. Source pages set it.
    void SetSourceNote(const QString& text);
    [[nodiscard]] QString SourceNote() const;
    // The line above the list telling why it is empty, or why a mailbox could not be read.
    [[nodiscard]] QString ListNote() const;

    [[nodiscard]] MailboxSplitter* Splitter() const { return m_splitter.get(); }
    [[nodiscard]] FolderTreeView* Tree() const { return m_tree; }
    [[nodiscard]] MessageListView* List() const { return m_list; }
    // The list with its filter bar, as one widget.
    [[nodiscard]] MessageListPanel* ListPanel() const { return m_listPanel; }
    [[nodiscard]] MessageHeaderPane* Header() const { return m_header; }
    [[nodiscard]] CMailBodyView* Body() const { return m_body; }
    [[nodiscard]] QTabBar* Tabs() const { return m_tabBar; }
    [[nodiscard]] QWidget* SourcePage() const { return m_sourcePage.data(); }
    // The dialog of the run in progress, else null.
    [[nodiscard]] CDlgProgress* Progress() const { return m_progress; }
    [[nodiscard]] QSplitter* SideSplitter() const { return m_sideSplitter; }
    [[nodiscard]] QSplitter* ListSplitter() const { return m_listSplitter; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PlaceHeaderAndBody();
    void PlaceSourcePage();
    void SaveSplitters() const;
    void ShowListNote(const QString& text);

    AppShell& m_shell;
    QSplitter* m_sideSplitter;
    QSplitter* m_listSplitter;
    QWidget* m_previewArea;
    QFrame* m_tabControl;
    QTabBar* m_tabBar;
    QLabel* m_sourceNote;
    QLabel* m_listNote;
    QPointer<QWidget> m_sourcePage;
    FolderTreeView* m_tree;
    MessageListPanel* m_listPanel;
    MessageListView* m_list;
    MessageHeaderPane* m_header;
    CMailBodyView* m_body;
    bool m_firstShow = true;
    CDlgProgress* m_progress = nullptr;
    std::unique_ptr<MailboxSplitter> m_splitter;
};
