#pragma once

#include <QIcon>
#include <QList>

#include <deque>
#include <vector>

#include "engine/drives/DriveListEntry.h"
#include "engine/drives/DriveTreeRows.h"

class QTreeWidget;
class QTreeWidgetItem;

// The drive page's tree and the entries behind its rows, as the inventory dialog refills them.
// Every call runs on the GUI thread.

// Gives the tree its three columns ("Drive Name", "Size" aligned right, "Model"), sharing
// width among them 30 / 30 / 40, in font, and the look of the rows: a white row with a thin
// line after each column and under it, the selection over the whole row from the icon on.
void SetUpDriveTree(QTreeWidget& tree, const QFont& font, int width);

// Deletes every row, then the entries the rows pointed at, and repaints at once.
void ClearDriveTree(QTreeWidget& tree, std::deque<DriveListEntry>& entries);

// Inserts rows in order (a level-1 row goes under the last level-0 row), each with its image
// from images, column 1 the size and column 2 the model; "Physical Drives" is bold and the
// whole tree takes the dark blue text colour. A drive row's entry is appended to entries and
// becomes the row's item data (entries is a deque: the addresses stay valid as it grows).
void FillDriveTree(QTreeWidget& tree, const std::vector<DriveTreeRow>& rows,
                   std::deque<DriveListEntry>& entries, const QList<QIcon>& images);

// The entry behind a drive row; null for a group row or no row.
[[nodiscard]] const DriveListEntry* DriveEntryOf(const QTreeWidgetItem* item);
