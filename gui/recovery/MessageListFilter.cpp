#include "gui/recovery/MessageListFilter.h"

#include <algorithm>
#include <iterator>

#include "gui/recovery/CMessageListModel.h"

namespace {

bool IsTextColumn(int column) {
    return column == CMessageListModel::kFrom || column == CMessageListModel::kTo ||
           column == CMessageListModel::kSubject;
}

const QString& ColumnText(const MessageRow& row, int column) {
    switch (column) {
        case CMessageListModel::kFrom:
            return row.from;
        case CMessageListModel::kTo:
            return row.to;
        default:
            return row.subject;
    }
}

}  // namespace

MessageListFilter::MessageListFilter(CMessageListModel& source, QObject* parent)
    : QAbstractTableModel(parent), m_source(source) {
    connect(&m_source, &QAbstractItemModel::modelAboutToBeReset, this,
            [this] { beginResetModel(); });
    connect(&m_source, &QAbstractItemModel::modelReset, this, [this] {
        m_rows.clear();
        m_viewOf.clear();
        m_keys.clear();
        for (int row = 0; row < m_source.rowCount(); ++row) {
            if (Accepts(row)) {
                m_rows.push_back(row);
            }
        }
        PrepareKeys();
        SortRows(m_rows.begin(), m_rows.end());
        endResetModel();
    });
    connect(&m_source, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { OnSourceRowsInserted(first, last); });
    OnSourceRowsInserted(0, m_source.rowCount() - 1);
}

int MessageListFilter::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int MessageListFilter::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : CMessageListModel::kColumnCount;
}

QVariant MessageListFilter::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    return m_source.data(m_source.index(SourceRow(index.row()), index.column()), role);
}

QVariant MessageListFilter::headerData(int section, Qt::Orientation orientation, int role) const {
    return m_source.headerData(section, orientation, role);
}

int MessageListFilter::SourceRow(int row) const {
    return row >= 0 && row < rowCount() ? m_rows[static_cast<size_t>(row)] : -1;
}

int MessageListFilter::ViewRow(int sourceRow) const {
    if (m_viewOf.size() != static_cast<size_t>(m_source.rowCount())) {
        m_viewOf.assign(static_cast<size_t>(m_source.rowCount()), -1);
        for (size_t view = 0; view < m_rows.size(); ++view) {
            m_viewOf[static_cast<size_t>(m_rows[view])] = static_cast<int>(view);
        }
    }
    return sourceRow >= 0 && static_cast<size_t>(sourceRow) < m_viewOf.size()
               ? m_viewOf[static_cast<size_t>(sourceRow)]
               : -1;
}

bool MessageListFilter::IsFiltering() const {
    return !m_words.isEmpty() || m_deletedView != DeletedView::All;
}

bool MessageListFilter::InFileOrder() const {
    return m_column < 0 ||
           (m_column == CMessageListModel::kNumber && m_order == Qt::AscendingOrder);
}

bool MessageListFilter::Accepts(int sourceRow) const {
    const MessageRow& row = m_source.Row(sourceRow);
    if ((m_deletedView == DeletedView::OnlyDeleted && !row.deleted) ||
        (m_deletedView == DeletedView::HideDeleted && row.deleted)) {
        return false;
    }
    for (const QString& word : m_words) {
        if (!row.subject.contains(word, Qt::CaseInsensitive) &&
            !row.from.contains(word, Qt::CaseInsensitive) &&
            !row.to.contains(word, Qt::CaseInsensitive)) {
            return false;
        }
    }
    return true;
}

void MessageListFilter::PrepareKeys() {
    if (!IsTextColumn(m_column)) {
        m_keys.clear();
        return;
    }
    const auto count = static_cast<size_t>(m_source.rowCount());
    for (size_t row = m_keys.size(); row < count; ++row) {
        m_keys.push_back(ColumnText(m_source.Row(static_cast<int>(row)), m_column).toCaseFolded());
    }
}

void MessageListFilter::SortRows(std::vector<int>::iterator first,
                                 std::vector<int>::iterator last) const {
    if (m_column < 0) {
        return;
    }
    auto less = [this](int a, int b) {
        switch (m_column) {
            case CMessageListModel::kNumber:
                return a < b;
            case CMessageListModel::kDate: {
                const MessageRow& x = m_source.Row(a);
                const MessageRow& y = m_source.Row(b);
                // A date that names no moment sorts before every dated one, by its text.
                if (x.dateSeconds.has_value() != y.dateSeconds.has_value()) {
                    return !x.dateSeconds.has_value();
                }
                if (x.dateSeconds.has_value()) {
                    return *x.dateSeconds < *y.dateSeconds;
                }
                return x.date.compare(y.date, Qt::CaseInsensitive) < 0;
            }
            default:
                return m_keys[static_cast<size_t>(a)] < m_keys[static_cast<size_t>(b)];
        }
    };
    // Stable both ways: rows that compare equal keep their file order.
    if (m_order == Qt::AscendingOrder) {
        std::stable_sort(first, last, less);
    } else {
        std::stable_sort(first, last, [&less](int a, int b) { return less(b, a); });
    }
}

void MessageListFilter::sort(int column, Qt::SortOrder order) {
    if (column >= CMessageListModel::kColumnCount) {
        column = -1;
    }
    if (column == m_column && order == m_order) {
        return;
    }
    if (column != m_column) {
        m_keys.clear();
    }
    m_column = column;
    m_order = order;
    PrepareKeys();
    std::vector<int> rows = m_rows;
    // From file order, so that equal rows keep it whatever the order before.
    std::sort(rows.begin(), rows.end());
    SortRows(rows.begin(), rows.end());
    Relayout(std::move(rows));
}

void MessageListFilter::SetFilterText(const QString& text) {
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words == m_words) {
        return;
    }
    // A filter that only adds letters to the words keeps a subset of what is shown.
    bool narrower = words.size() >= m_words.size();
    for (qsizetype i = 0; narrower && i < m_words.size(); ++i) {
        narrower = words[i].contains(m_words[i], Qt::CaseInsensitive);
    }
    m_words = words;
    std::vector<int> rows;
    if (narrower) {
        std::copy_if(m_rows.begin(), m_rows.end(), std::back_inserter(rows),
                     [this](int row) { return Accepts(row); });
    } else {
        for (int row = 0; row < m_source.rowCount(); ++row) {
            if (Accepts(row)) {
                rows.push_back(row);
            }
        }
        SortRows(rows.begin(), rows.end());
    }
    Relayout(std::move(rows));
}

void MessageListFilter::SetDeletedView(DeletedView view) {
    if (view == m_deletedView) {
        return;
    }
    m_deletedView = view;
    std::vector<int> rows;
    for (int row = 0; row < m_source.rowCount(); ++row) {
        if (Accepts(row)) {
            rows.push_back(row);
        }
    }
    SortRows(rows.begin(), rows.end());
    Relayout(std::move(rows));
}

void MessageListFilter::Relayout(std::vector<int> rows) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> sources;
    sources.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex& index : before) {
        sources.push_back(SourceRow(index.row()));
    }
    m_rows = std::move(rows);
    m_viewOf.clear();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const int row = ViewRow(sources[static_cast<size_t>(i)]);
        after << (row < 0 ? QModelIndex() : index(row, before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void MessageListFilter::OnSourceRowsInserted(int first, int last) {
    std::vector<int> added;
    for (int row = first; row <= last; ++row) {
        if (Accepts(row)) {
            added.push_back(row);
        }
    }
    PrepareKeys();
    if (added.empty()) {
        return;
    }
    const int end = rowCount();
    beginInsertRows({}, end, end + static_cast<int>(added.size()) - 1);
    m_rows.insert(m_rows.end(), added.begin(), added.end());
    m_viewOf.clear();
    endInsertRows();
    if (InFileOrder()) {
        return;
    }
    // Sorted: the new rows take their places. They come after every shown row in file order,
    // so a stable sort of the whole keeps equal rows in file order.
    std::vector<int> rows = m_rows;
    SortRows(rows.begin(), rows.end());
    Relayout(std::move(rows));
}
