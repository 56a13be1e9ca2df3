#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/mailbox/MailboxRef.h"
#include "engine/mailbox/SaveWalk.h"

class MessageTarget;
class QWidget;

// Meeting points of the recovery page, its two source tabs and the saving dialogs, so that each
// can be built and tested without the others.

// The panes of the recovery page that the source tabs clear and load.
struct RecoveryPanes {
    MessageTarget* tree = nullptr;    // the folder tree: WM_APP_LOAD_TREE, WM_APP_CLEAR_TREE
    MessageTarget* list = nullptr;    // the message list: WM_APP_CLEAR_LIST
    MessageTarget* header = nullptr;  // the header pane: WM_APP_CLEAR_ATTACHMENTS
    MessageTarget* body = nullptr;    // the body pane: WM_APP_CLEAR_BODY
    // Tells in the page why the tree is empty; an empty text hides the note. May be empty.
    std::function<void(const QString&)> showNote;
};

// Builds the page of a source tab (0 "Profiles", 1 "Find") as a child of parent; the recovery
// page places it. Registered once at start-up by the tab's own code.
using SourceTabFactory = std::function<QWidget*(QWidget* parent, const RecoveryPanes& panes)>;
void SetSourceTabFactory(int index, SourceTabFactory factory);
[[nodiscard]] SourceTabFactory GetSourceTabFactory(int index);

// The saving log as the save run sees it. Both calls come from the saving thread; the window
// carries them out on its own thread before they return.
class SaveLogWindow {
public:
    virtual ~SaveLogWindow() = default;
    // One row: the output folder text and the mailbox's result ("Success" or "Fail").
    virtual void AddLogRow(const std::string& path, bool ok) = 0;
    // Where the export sends WM_APP_PROGRESS.
    virtual MessageTarget* ProgressTarget() = 0;
};

// Saves every ticked mailbox of the recovery page's tree into RecoveredRootFolder, one log row
// per mailbox. Runs on the saving thread. Installed by the recovery page while it exists;
// RunSaveChecked answers false and logs nothing when no handler is installed.
using SaveCheckedHandler = std::function<bool(SaveLogWindow& log)>;
void SetSaveCheckedHandler(SaveCheckedHandler handler);
bool RunSaveChecked(SaveLogWindow& log);

// The save walk as the GUI runs it: one log row per mailbox on log, the export's progress to
// its ProgressTarget, and each mailbox remembered as the current source (and the output root as
// the last output folder once an export reached it). splitMailbox may be empty: the walk then
// splits without a dialog. True when every mailbox was saved.
bool SaveMailboxesWithLog(
    const std::vector<MailboxRef>& mailboxes, const std::string& outputRoot, SaveLogWindow& log,
    const std::function<std::unique_ptr<MailboxSplitter>(const MailboxRef&)>& splitMailbox = {});
