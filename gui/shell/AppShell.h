#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/mailbox/MailboxRef.h"

class CShellOpen;
class QWidget;

// The pages the page host can show.
enum class PageId {
    None,          // before the first page, while the host switches, or a page nobody registered
    Welcome,       // the welcome page
    Drives,        // the machine's drives, for the DBX scan
    FoundFiles,    // the scan of the chosen drive and its hits
    Recovery,      // the mailbox folders, the message list and the preview
    DiskRecovery,  // deleted mail on a drive or disk image: choose, search, the findings
};

// What a page or a dialog may ask of the main window. The main window implements it and hands
// it to every page through the page's factory; a page passes it on to the dialogs it opens.
// GUI thread only; the shell outlives every page and dialog it was handed to.
class AppShell {
public:
    virtual ~AppShell() = default;

    // The flags of the banner's buttons and of the File menu.
    virtual void SetBackEnabled(bool enable) = 0;
    virtual void SetNextEnabled(bool enable) = 0;
    virtual void SetSaveEnabled(bool enable) = 0;
    [[nodiscard]] virtual bool IsSaveEnabled() const = 0;

    // Replaces the page on show. A page that asks for this from one of its own handlers must
    // touch nothing of itself afterwards: it is closed at once and deleted by the event loop.
    virtual void ShowPage(PageId page) = 0;
    [[nodiscard]] virtual PageId CurrentPage() const = 0;

    // The folder browser for the destination of a save; empty when cancelled.
    [[nodiscard]] virtual QString BrowseForDestination() = 0;
    // The output folder of the last save, and the help manual, in the desktop's handler.
    virtual void OpenRecoveredFolder() = 0;
    virtual void OpenHelpManual() = 0;
    // The manual's section on bringing saved messages into a mail program.
    virtual void OpenImportHelp() = 0;
    // The output folder of the last save that reached one (Open Recovered Folder opens it);
    // empty before the first.
    virtual void SetLastOutputFolder(const std::string& folder) = 0;
    [[nodiscard]] virtual std::string LastOutputFolder() const = 0;
    // Re-applies the menu's enable rules (a save changes what Open Recovered Folder offers).
    virtual void UpdateCommandStates() = 0;

    // The mailboxes ticked for Save. The recovery page hands in its source when it is made and
    // an empty one when it goes; without a source there are none.
    using CheckedMailboxesSource = std::function<std::vector<MailboxRef>()>;
    virtual void SetCheckedMailboxesSource(CheckedMailboxesSource source) = 0;
    [[nodiscard]] virtual std::vector<MailboxRef> CheckedMailboxes() const = 0;
    // The ticked folders whose mailbox is gone (CFolderTree::CheckedIndexOnlyMailboxes), handed
    // in and taken back with the other source.
    using CheckedIndexOnlySource = std::function<std::vector<IndexOnlyMailboxRef>()>;
    virtual void SetCheckedIndexOnlySource(CheckedIndexOnlySource source) = 0;
    [[nodiscard]] virtual std::vector<IndexOnlyMailboxRef> CheckedIndexOnlyMailboxes() const = 0;
    // Lets go of the mailbox the recovery page holds open, so that a save can open it
    // exclusively. The page hands in how when it is made, and an empty function when it goes.
    virtual void SetOpenedMailboxRelease(std::function<void()> release) = 0;
    virtual void ReleaseOpenedMailbox() = 0;
    // The message count of each mailbox listed so far, by mailbox file path, for the summary of
    // the save option dialog. The recovery page records each mailbox it lists.
    virtual void SetListedCount(const std::string& path, uint64_t messages) = 0;
    [[nodiscard]] virtual std::map<std::string, uint64_t> ListedCounts() const = 0;

    // A check of a save's destination beyond the engine's own: the disk page hands one in while
    // its findings are shown (a save must not write onto the drive being recovered) and an empty
    // one when they go. It answers why the destination is refused, or empty when it is fine.
    using SaveDestinationCheck = std::function<std::string(const std::string& destination)>;
    virtual void SetSaveDestinationCheck(SaveDestinationCheck check) = 0;
    [[nodiscard]] virtual std::string SaveDestinationProblem(
        const std::string& destination) const = 0;
    // What opens folders, documents and addresses with the desktop's handler.
    [[nodiscard]] virtual CShellOpen& Desktop() = 0;

    // The main window: the parent of the dialogs the shell's commands open.
    [[nodiscard]] virtual QWidget* Window() = 0;
};
