#pragma once

#include <QString>

#include <functional>

class MessageTarget;
class QWidget;

// Meeting points of the recovery page and its two source tabs, so that each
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
