#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

class CMessageListModel;

// Which rows the deleted-message choice above the list lets through.
enum class DeletedView { All, OnlyDeleted, HideDeleted };

// The sorted and filtered view of the message list, over the rows in file order. sort orders
// by a column (the number and the date as values, the texts without regard to case; rows that
// compare equal keep their file order; column -1 is file order). The filter keeps the rows
// whose From, To or Subject holds every word of the filter text, without regard to case, and
// that pass the deleted-message choice. Rows the source gains while it fills take their
// sorted place.
//
// Written for 100,000 rows and more: the view is one vector of source rows, sorted with keys
// made once per sort, and typing more letters of a filter only re-checks the rows shown. A
// sort or filter change is a layout change, so the selection stays on its message, or goes
// when the message is filtered out. GUI thread only.
class MessageListFilter final : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit MessageListFilter(CMessageListModel& source, QObject* parent = nullptr);

    void SetFilterText(const QString& text);
    void SetDeletedView(DeletedView view);
    [[nodiscard]] DeletedView GetDeletedView() const { return m_deletedView; }
    // True when a filter text or a deleted-message choice hides rows.
    [[nodiscard]] bool IsFiltering() const;

    // The row of the source model at a row of this view, and back (-1 when absent).
    [[nodiscard]] int SourceRow(int row) const;
    [[nodiscard]] int ViewRow(int sourceRow) const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    [[nodiscard]] bool Accepts(int sourceRow) const;
    [[nodiscard]] bool InFileOrder() const;
    void PrepareKeys();
    void SortRows(std::vector<int>::iterator first, std::vector<int>::iterator last) const;
    // Shows rows instead of the present ones, keeping persistent indexes on their messages.
    void Relayout(std::vector<int> rows);
    void OnSourceRowsInserted(int first, int last);

    CMessageListModel& m_source;
    QStringList m_words;
    DeletedView m_deletedView = DeletedView::All;
    int m_column = -1;
    Qt::SortOrder m_order = Qt::AscendingOrder;
    // The source rows shown, top to bottom; and for each source row its view row or -1,
    // made when first asked for after a change.
    std::vector<int> m_rows;
    mutable std::vector<int> m_viewOf;
    // The case-folded text of the sort column per source row, while a text column sorts.
    std::vector<QString> m_keys;
};
