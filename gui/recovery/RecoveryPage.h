#pragma once

#include <QPointer>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/mailbox/MailboxRef.h"
#include "gui/recovery/MailboxRunJob.h"
#include "gui/recovery/SourcePanes.h"

class AppShell;
class CDlgProgress;
class CMailBodyView;
class FolderTreeView;
class MessageHeaderPane;
class MessageListPanel;
class MessageListView;
class OpenedMailbox;
class ProfileSearchIndex;
class QFrame;
class QLabel;
class QPushButton;
class QSplitter;
class QTabBar;

// The recovery page, object name "repairFile": the source tabs "Profiles" and "Find"
// above the folder tree on the left; the message list above the header and body panes on the
// right. Splitters the user can drag part the tree from the list and the list from the preview;
// their positions are kept in the GUI settings between runs.
//
// A mailbox opened in the tree (or through OpenMailbox) is opened once, under the progress
// dialog: split and listed by a MailboxRunJob. The page then keeps the opened mailbox and hands
// it to every preview. A mailbox that cannot be opened is a state of the page: a line above the
// list says why, with Retry where trying again may help. A listing the user stopped is marked
// there too ("Stopped after N of about M messages."), with Continue.
//
// Tab and Shift+Tab move from pane to pane, F6 and Shift+F6 cycle through them; the arrows
// move within a pane.
//
// While the page exists it is the shell's source of the mailboxes ticked for Save. GUI thread.
class RecoveryPage final : public QWidget, private SourcePanes {
    Q_OBJECT

public:
    // tabs builds the pages of the source tabs; opener replaces the engine's open (a test
    // seam).
    RecoveryPage(AppShell& shell, QWidget* parent, SourceTabFactories tabs = {},
                 MailboxRunJob::Opener opener = {});
    ~RecoveryPage() override;

    // Clears the list and panes, then opens mailbox and lists it under the progress dialog.
    void OpenMailbox(const MailboxRef& mailbox);
    // Opens the mailbox of the last OpenMailbox again (Retry).
    void Retry();
    // After a stopped listing: lists the rest of the mailbox (from where it stopped when its
    // split was whole, else all of it again).
    void Continue();
    // Empties tree, list and panes, then builds the tab's source page (when it has a factory).
    void SelectTab(int index);
    // A line in the page telling why the tree or the list is empty (no profile, a missing
    // folder, a file without messages); an empty text hides it. Source pages set it.
    void SetSourceNote(const QString& text) override;
    [[nodiscard]] QString SourceNote() const;
    // The line above the list telling why it is empty, or why a mailbox could not be read.
    [[nodiscard]] QString ListNote() const;

    // The mailbox listed and previewed; null when none is open.
    [[nodiscard]] const std::shared_ptr<OpenedMailbox>& Mailbox() const { return m_opened; }
    [[nodiscard]] FolderTreeView* Tree() const { return m_tree; }
    [[nodiscard]] MessageListView* List() const { return m_list; }
    // The list with its filter bar, as one widget.
    [[nodiscard]] MessageListPanel* ListPanel() const { return m_listPanel; }
    [[nodiscard]] MessageHeaderPane* Header() const { return m_header; }
    [[nodiscard]] CMailBodyView* Body() const { return m_body; }
    [[nodiscard]] QTabBar* Tabs() const { return m_tabBar; }
    [[nodiscard]] QWidget* SourcePage() const { return m_sourcePage.data(); }
    // Shown with the list note when opening the mailbox again may help.
    [[nodiscard]] QPushButton* RetryButton() const { return m_retry; }
    // Shown with the note of a listing the user stopped: lists the rest.
    [[nodiscard]] QPushButton* ContinueButton() const { return m_continue; }
    // The dialog of the run in progress, else null.
    [[nodiscard]] CDlgProgress* Progress() const { return m_progress; }
    [[nodiscard]] QSplitter* SideSplitter() const { return m_sideSplitter; }
    [[nodiscard]] QSplitter* ListSplitter() const { return m_listSplitter; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // SourcePanes, for the source tabs.
    void ShowProfileFolder(const std::string& folder) override;
    void ShowMailboxFiles(const std::vector<std::string>& files) override;
    void ClearTree() override;
    void ClearPanes() override;

    // F6 and Shift+F6: focus the next or previous shown pane (tree, filter bar, list, body,
    // attachments), round the end.
    void FocusPane(bool forward);
    // Runs job under the progress dialog, appending its rows to the list, then shows how it
    // ended.
    void RunJob(MailboxRunJob& job);
    // Hands job the search database of the profile path belongs to, read once per profile.
    void AttachSearchIndex(MailboxRunJob& job, const std::string& path);
    void ShowOutcome(const MailboxRunJob& job);
    void PlaceHeaderAndBody();
    void PlaceSourcePage();
    void SaveSplitters() const;
    enum class NoteAction { None, Retry, Continue };
    void ShowListNote(const QString& text, NoteAction action = NoteAction::None);

    AppShell& m_shell;
    const SourceTabFactories m_tabs;
    const MailboxRunJob::Opener m_opener;
    QSplitter* m_sideSplitter;
    QSplitter* m_listSplitter;
    QWidget* m_previewArea;
    QFrame* m_tabControl;
    QTabBar* m_tabBar;
    QLabel* m_sourceNote;
    QWidget* m_listNoteBar;
    QLabel* m_listNote;
    QPushButton* m_retry;
    QPushButton* m_continue;
    QPointer<QWidget> m_sourcePage;
    FolderTreeView* m_tree;
    MessageListPanel* m_listPanel;
    MessageListView* m_list;
    MessageHeaderPane* m_header;
    CMailBodyView* m_body;
    CDlgProgress* m_progress = nullptr;
    MailboxRef m_mailbox;
    std::shared_ptr<OpenedMailbox> m_opened;
    // Where Continue goes on in m_opened; empty when it has to open the mailbox again.
    std::optional<size_t> m_resumeFrom;
    // The search database of each profile a mailbox was opened from, by its path: read by the
    // first run that needs it, then shared by every run over the profile's folders. Forgotten
    // with the tree.
    std::map<std::string, std::shared_ptr<ProfileSearchIndex>> m_searchIndexes;
};
