#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QWidget;

// What a source tab of the recovery page ("Profiles", "Find") may do with the page's panes.
// The recovery page implements it and hands it to every source tab it builds; the page
// outlives its tabs. GUI thread only.
class SourcePanes {
public:
    virtual ~SourcePanes() = default;

    // Fills the folder tree with the mail folders of a profile folder.
    virtual void ShowProfileFolder(const std::string& folder) = 0;
    // Fills the folder tree with mailbox files, one item each.
    virtual void ShowMailboxFiles(const std::vector<std::string>& files) = 0;
    // Empties the folder tree.
    virtual void ClearTree() = 0;
    // Empties the tree, the message list and the preview.
    virtual void ClearPanes() = 0;
    // A line telling why the tree is empty (no profile, a missing folder); empty hides it.
    virtual void SetSourceNote(const QString& text) = 0;
};

// Builds the page of one source tab as a child of parent; the recovery page places it.
using SourceTabFactory = std::function<QWidget*(QWidget* parent, SourcePanes& panes)>;

// The source tabs of the recovery page, in tab order: "Profiles", then "Find". A tab without a
// factory shows no page; a tab without a title is left out (only the second may be).
struct SourceTabFactories {
    SourceTabFactory profiles;
    SourceTabFactory find;
    QString profilesTitle = QStringLiteral("Profiles");
    QString findTitle = QStringLiteral("Find");
};
