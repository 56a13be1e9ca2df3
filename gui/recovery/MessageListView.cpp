#include "gui/recovery/MessageListView.h"

#include <QFontMetrics>
#include <QHeaderView>

#include <algorithm>

#include "gui/controls/ControlFonts.h"
#include "gui/controls/WindowMessages.h"
#include "gui/recovery/MessageListFilter.h"
#include "gui/recovery/PreviewController.h"

MessageListView::MessageListView(QWidget* parent)
    : QTableView(parent),
      CWindowMessageTarget(this),
      m_model(new CMessageListModel(this)),
      m_filter(new MessageListFilter(*m_model, this)) {
    setObjectName("listCtrlView");
    setProperty("controlId", kControlId);
    setModel(m_filter);
    setFont(MakeFont(16, 400));
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setIconSize(QSize(16, 16));
    // Alternate rows are shaded by their place in the view, whatever the sort order.
    setAlternatingRowColors(true);
    QPalette shaded = palette();
    shaded.setColor(QPalette::Base, Qt::white);
    shaded.setColor(QPalette::AlternateBase, QColor(232, 232, 244));
    setPalette(shaded);
    verticalHeader()->hide();
    // Fixed row heights keep scrolling through 100,000 rows cheap.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(true);
    // No column sorts at first: the rows keep their file order and filling costs no sorting.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this] { m_userSizedColumns = m_userSizedColumns || !m_settingWidths; });

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MessageListView::SyncPreview);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &MessageListView::SyncPreview);
    connect(m_filter, &QAbstractItemModel::layoutChanged, this, &MessageListView::SyncPreview);
    connect(m_filter, &QAbstractItemModel::rowsRemoved, this, &MessageListView::SyncPreview);
    connect(m_filter, &QAbstractItemModel::modelReset, this, &MessageListView::SyncPreview);
}

MessageListView::~MessageListView() = default;

void MessageListView::SetPreviewPanes(MessageHeaderPane* header, CMailBodyView* body) {
    m_preview = new PreviewController(header, body, this);
}

void MessageListView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    SetColumnWidths();
}

void MessageListView::SetColumnWidths() {
    if (m_userSizedColumns) {
        return;
    }
    m_settingWidths = true;
    const QFontMetrics metrics(font());
    // Room for seven digits beside the paper clip, and for a whole date with its year.
    const int number = metrics.horizontalAdvance(QStringLiteral("0000000")) + 16 + 20;
    const int date = metrics.horizontalAdvance(QStringLiteral("0000-00-00 00:00")) + 24;
    const int rest = std::max(3 * 80, viewport()->width() - number - date);
    setColumnWidth(CMessageListModel::kNumber, number);
    setColumnWidth(CMessageListModel::kFrom, rest / 3);
    setColumnWidth(CMessageListModel::kTo, rest / 3);
    setColumnWidth(CMessageListModel::kSubject, rest - 2 * (rest / 3));
    setColumnWidth(CMessageListModel::kDate, date);
    m_settingWidths = false;
}

QModelIndex MessageListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    if (action == MoveHome || action == MoveEnd) {
        modifiers |= Qt::ControlModifier;
    }
    return QTableView::moveCursor(action, modifiers);
}

intptr_t MessageListView::HandleMessage(int code, uintptr_t, intptr_t) {
    switch (code) {
        case WM_APP_CLEAR_LIST:
            m_model->Clear();
            return 1;
        default:
            return 0;
    }
}

int MessageListView::SelectedSourceRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.size() != 1) {
        return -1;
    }
    return m_filter->mapToSource(rows.front()).row();
}

void MessageListView::ShowMessage(int sourceRow) {
    if (sourceRow < 0 || sourceRow >= m_model->rowCount()) {
        return;
    }
    const QModelIndex index = m_filter->mapFromSource(m_model->index(sourceRow, 0));
    if (!index.isValid()) {
        return;
    }
    selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

void MessageListView::SyncPreview() {
    if (m_preview == nullptr) {
        return;
    }
    const int row = SelectedSourceRow();
    if (row == m_previewedRow) {
        return;
    }
    m_previewedRow = row;
    if (row < 0) {
        m_preview->Clear();
    } else {
        m_preview->Show(m_model->Row(row), row);
    }
}
