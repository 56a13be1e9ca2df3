#include "gui/controls/ColumnText.h"

#include <algorithm>

namespace ColumnText {

QStringList Split(const QString& itemText) {
    QStringList columns = itemText.split('\t');
    // The tab after the last column leaves an empty piece that is not a column.
    if (itemText.endsWith('\t')) {
        columns.removeLast();
    }
    return columns;
}

QString Join(const QStringList& columns) {
    QString text;
    for (const QString& column : columns) {
        text += column;
        text += '\t';
    }
    return text;
}

QString Replace(const QString& itemText, int column, const QString& text, int columnCount) {
    if (column < 0) {
        return itemText;
    }
    QStringList columns = Split(itemText);
    const qsizetype wanted = std::max(columnCount, column + 1);
    while (columns.size() < wanted) {
        columns << QString();
    }
    columns[column] = text;
    return Join(columns);
}

}  // namespace ColumnText
