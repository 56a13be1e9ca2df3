#include "gui/recovery/MessageListView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <memory>

#include "engine/mime/AttachmentFileName.h"
#include "gui/controls/ControlFonts.h"
#include "gui/desktop/CFileDialogs.h"
#include "gui/desktop/CMessageBox.h"
#include "gui/recovery/MessageListFilter.h"
#include "gui/recovery/MessageSaveJob.h"
#include "gui/recovery/MessageSourceWindow.h"
#include "gui/recovery/MessageWindow.h"
#include "gui/recovery/PreviewController.h"

namespace {

// Draws a deleted or damaged message's state as a small tag in front of its subject.
class StateTagDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QString state = index.data(CMessageListModel::kStateRole).toString();
        if (state.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        const QString text = cell.text;
        cell.text.clear();
        const QWidget* widget = cell.widget;
        QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        // The cell's background and selection, then the tag, then the subject beside it.
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        QFont small = cell.font;
        small.setPixelSize(std::max(9, cell.font.pixelSize() - 4));
        const QFontMetrics metrics(small);
        const QRect tag(cell.rect.left() + 3, cell.rect.center().y() - metrics.height() / 2,
                        metrics.horizontalAdvance(state) + 8, metrics.height());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool damaged = !state.startsWith(QStringLiteral("Deleted"));
        painter->setPen(damaged ? QColor(170, 90, 0) : QColor(120, 120, 120));
        painter->setBrush(damaged ? QColor(255, 236, 200) : QColor(236, 236, 236));
        painter->drawRoundedRect(tag, 3, 3);
        painter->setFont(small);
        painter->drawText(tag, Qt::AlignCenter, state);
        const QRect textRect(tag.right() + 5, cell.rect.top(),
                             std::max(0, cell.rect.right() - tag.right() - 7), cell.rect.height());
        painter->setFont(cell.font);
        painter->setPen(cell.palette.color(
            cell.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(
            textRect, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(cell.font).elidedText(text, Qt::ElideRight, textRect.width()));
        painter->restore();
    }
};

}  // namespace

MessageListView::MessageListView(QWidget* parent)
    : QTableView(parent),
      m_model(new CMessageListModel(this)),
      m_filter(new MessageListFilter(*m_model, this)) {
    setObjectName("listCtrlView");
    setModel(m_filter);
    setFont(MakeFont(16, 400));
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list for the next pane; the arrows move within it.
    setTabKeyNavigation(false);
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
    setItemDelegateForColumn(CMessageListModel::kSubject, new StateTagDelegate(this));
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
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& at) { OpenInWindow(m_filter->SourceRow(at.row())); });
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

int MessageListView::SelectedSourceRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.size() != 1) {
        return -1;
    }
    return m_filter->SourceRow(rows.front().row());
}

void MessageListView::ScrollToSelection() {
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.size() == 1) {
        // The scroll range still fits the rows before the change; scrolling first would stop
        // at its old end.
        updateGeometries();
        scrollTo(rows.front());
    }
}

void MessageListView::ShowMessage(int sourceRow) {
    if (sourceRow < 0 || sourceRow >= m_model->rowCount()) {
        return;
    }
    const int row = m_filter->ViewRow(sourceRow);
    if (row < 0) {
        return;
    }
    const QModelIndex index = m_filter->index(row, 0);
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

void MessageListView::contextMenuEvent(QContextMenuEvent* event) {
    const bool byMouse = event->reason() == QContextMenuEvent::Mouse;
    const QModelIndex at = byMouse ? indexAt(event->pos()) : currentIndex();
    if (!at.isValid()) {
        return;
    }
    if (byMouse) {
        ShowMessage(m_filter->SourceRow(at.row()));
    }
    std::unique_ptr<QMenu> menu(MakeRowMenu(m_filter->SourceRow(at.row())));
    const QPoint where =
        byMouse ? event->globalPos() : viewport()->mapToGlobal(visualRect(at).bottomLeft());
    menu->exec(where);
}

bool MessageListView::HasOwnBytes(int sourceRow) const {
    // A row that is not a whole message of the mailbox has no bytes of its own.
    return sourceRow >= 0 && sourceRow < m_model->rowCount() &&
           m_model->Row(sourceRow).note.isEmpty() && m_preview != nullptr &&
           m_preview->Mailbox() != nullptr;
}

void MessageListView::keyPressEvent(QKeyEvent* event) {
    const int row = SelectedSourceRow();
    if (row >= 0 && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        OpenInWindow(row);
    } else if (row >= 0 && event->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_O)) {
        OpenInWindow(row);
    } else if (row >= 0 && event->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_U)) {
        ViewSource(row);
    } else {
        QTableView::keyPressEvent(event);
    }
}

MessageWindow* MessageListView::OpenInWindow(int sourceRow) {
    if (m_preview == nullptr || sourceRow < 0 || sourceRow >= m_model->rowCount()) {
        return nullptr;
    }
    auto* window =
        new MessageWindow(m_preview->Mailbox(), m_model->Row(sourceRow), sourceRow, this);
    window->show();
    return window;
}

void MessageListView::ReleaseWindowFiles() {
    for (MessageWindow* window : findChildren<MessageWindow*>(Qt::FindDirectChildrenOnly)) {
        window->ReleaseFile();
    }
}

MessageSourceWindow* MessageListView::ViewSource(int sourceRow) {
    if (!HasOwnBytes(sourceRow)) {
        return nullptr;
    }
    const MessageRow& row = m_model->Row(sourceRow);
    auto* window =
        new MessageSourceWindow(m_preview->Mailbox(), row.index, sourceRow + 1, row.subject, this);
    window->show();
    return window;
}

QMenu* MessageListView::MakeRowMenu(int sourceRow) {
    auto* menu = new QMenu(this);
    menu->setObjectName("messageRowMenu");
    if (sourceRow < 0 || sourceRow >= m_model->rowCount()) {
        return menu;
    }
    const MessageRow& row = m_model->Row(sourceRow);
    const bool ownBytes = HasOwnBytes(sourceRow);
    QAction* open =
        menu->addAction("&Open in Window", this, [this, sourceRow] { OpenInWindow(sourceRow); });
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    open->setEnabled(m_preview != nullptr);
    QAction* source =
        menu->addAction("View &Source", this, [this, sourceRow] { ViewSource(sourceRow); });
    source->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    source->setEnabled(ownBytes);
    menu->addSeparator();
    QAction* save =
        menu->addAction("&Save As...", this, [this, sourceRow] { SaveMessageAs(sourceRow); });
    save->setEnabled(ownBytes);
    menu->addSeparator();
    const QString subject = row.subject;
    const QString from = row.from;
    menu->addAction("Copy S&ubject", this,
                    [subject] { QGuiApplication::clipboard()->setText(subject); });
    menu->addAction("Copy &From", this, [from] { QGuiApplication::clipboard()->setText(from); });
    return menu;
}

void MessageListView::SaveMessageAs(int sourceRow) {
    if (m_preview == nullptr || m_preview->Mailbox() == nullptr || sourceRow < 0 ||
        sourceRow >= m_model->rowCount()) {
        return;
    }
    const MessageRow& row = m_model->Row(sourceRow);
    // The sender wrote the subject: the engine's rules make it a plain file name.
    const QString name =
        row.subject.isEmpty()
            ? QStringLiteral("message")
            : QString::fromStdString(SafeAttachmentFileName(row.subject.left(200).toStdString()));
    const QString path =
        CFileDialogs::SaveFile(this, "Save Message As", QDir::home().filePath(name + ".eml"));
    if (path.isEmpty()) {
        return;
    }
    auto* job = new MessageSaveJob(m_preview->Mailbox(), row.index, path);
    job->setParent(this);
    ++m_saving;
    connect(job, &WorkerJob::finished, this, [this, job] {
        --m_saving;
        if (!job->Error().isEmpty()) {
            CMessageBox::Error(this, "The message could not be saved as \"" +
                                         QDir::toNativeSeparators(job->Path()) +
                                         "\": " + job->Error() + ".");
        }
        job->deleteLater();
    });
    job->Start();
}
