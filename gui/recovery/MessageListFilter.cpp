#include "gui/recovery/MessageListFilter.h"

#include "gui/recovery/CMessageListModel.h"

MessageListFilter::MessageListFilter(CMessageListModel& source, QObject* parent)
    : QSortFilterProxyModel(parent), m_source(source) {
    setSourceModel(&source);
    setSortCaseSensitivity(Qt::CaseInsensitive);
}

void MessageListFilter::SetFilterText(const QString& text) {
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words == m_words) {
        return;
    }
    m_words = words;
    invalidateRowsFilter();
}

void MessageListFilter::SetDeletedView(DeletedView view) {
    if (view == m_deletedView) {
        return;
    }
    m_deletedView = view;
    invalidateRowsFilter();
}

bool MessageListFilter::IsFiltering() const {
    return !m_words.isEmpty() || m_deletedView != DeletedView::All;
}

int MessageListFilter::SourceRow(int row) const {
    return mapToSource(index(row, 0)).row();
}

int MessageListFilter::ViewRow(int sourceRow) const {
    return mapFromSource(m_source.index(sourceRow, 0)).row();
}

bool MessageListFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    const MessageRow& row = m_source.Row(sourceRow);
    if ((m_deletedView == DeletedView::OnlyDeleted && !row.deleted) ||
        (m_deletedView == DeletedView::HideDeleted && row.deleted)) {
        return false;
    }
    for (const QString& word : m_words) {
        if (!row.from.contains(word, Qt::CaseInsensitive) &&
            !row.to.contains(word, Qt::CaseInsensitive) &&
            !row.subject.contains(word, Qt::CaseInsensitive)) {
            return false;
        }
    }
    return true;
}

bool MessageListFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const int l = left.row();
    const int r = right.row();
    const MessageRow& a = m_source.Row(l);
    const MessageRow& b = m_source.Row(r);
    switch (left.column()) {
        case CMessageListModel::kFrom:
            return a.from.compare(b.from, Qt::CaseInsensitive) < 0;
        case CMessageListModel::kTo:
            return a.to.compare(b.to, Qt::CaseInsensitive) < 0;
        case CMessageListModel::kSubject:
            return a.subject.compare(b.subject, Qt::CaseInsensitive) < 0;
        case CMessageListModel::kDate:
            // A date that names no moment sorts before every dated one, by its text.
            if (a.dateSeconds.has_value() != b.dateSeconds.has_value()) {
                return !a.dateSeconds.has_value();
            }
            if (a.dateSeconds.has_value()) {
                return *a.dateSeconds < *b.dateSeconds;
            }
            return a.date.compare(b.date, Qt::CaseInsensitive) < 0;
        default:
            return l < r;
    }
}
