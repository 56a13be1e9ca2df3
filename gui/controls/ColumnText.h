#pragma once

#include <QString>
#include <QStringList>

// The text of a column tree item: every column's text followed by a tab ("a\tb\tc\t").
namespace ColumnText {

// The column texts; a text without tabs is column 0 alone.
[[nodiscard]] QStringList Split(const QString& itemText);
// Each text followed by a tab.
[[nodiscard]] QString Join(const QStringList& columns);
// The item text with column's text replaced; missing columns up to columnCount become empty.
[[nodiscard]] QString Replace(const QString& itemText, int column, const QString& text,
                              int columnCount);

}  // namespace ColumnText
