#pragma once

#include <QSortFilterProxyModel>
#include <QStringList>

class CMessageListModel;

// Which rows the deleted-message choice above the list lets through.
enum class DeletedView { All, OnlyDeleted, HideDeleted };

// The sorted and filtered view of the message list: a click on a column heading sorts by that
// column (the number and the date as values, the texts without regard to case; rows that
// compare equal keep their file order), and the filter keeps the rows whose From, To or
// Subject holds every word of the filter text, without regard to case, and that pass the
// deleted-message choice. Reads the rows straight from the source model, so that sorting and
// filtering 100,000 rows stays quick. GUI thread only.
class MessageListFilter final : public QSortFilterProxyModel {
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

protected:
    [[nodiscard]] bool filterAcceptsRow(int sourceRow,
                                        const QModelIndex& sourceParent) const override;
    [[nodiscard]] bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    CMessageListModel& m_source;
    QStringList m_words;
    DeletedView m_deletedView = DeletedView::All;
};
