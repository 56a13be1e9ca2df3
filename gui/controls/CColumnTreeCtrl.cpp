#include "gui/controls/CColumnTreeCtrl.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include <algorithm>

#include "gui/controls/CCustomTreeChildCtrl.h"
#include "gui/controls/ColumnText.h"

namespace {

// Draws an item over its whole row: column 0 as the tree's label, every further column in its
// own cell, with a thin sunken line after each column and under the row.
class CColumnItemDelegate : public QStyledItemDelegate {
public:
    explicit CColumnItemDelegate(CColumnTreeCtrl* owner)
        : QStyledItemDelegate(owner), m_owner(owner) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    CColumnTreeCtrl* m_owner;
};

Qt::Alignment AlignmentOf(int format) {
    switch (format) {
        case CColumnTreeCtrl::FormatRight:
            return Qt::AlignRight;
        case CColumnTreeCtrl::FormatCenter:
            return Qt::AlignHCenter;
        default:
            return Qt::AlignLeft;
    }
}

void CColumnItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const QRect row = option.rect;
    if (row.isEmpty()) {
        return;
    }
    const CCustomTreeChildCtrl* tree = m_owner->GetTreeCtrl();
    // The owner's colours: the tree's own highlight is cleared (see CCustomTreeChildCtrl).
    const QPalette palette = m_owner->palette();
    const bool enabled = option.state & QStyle::State_Enabled;
    const bool selected = option.state & QStyle::State_Selected;
    const bool focused = option.state & QStyle::State_HasFocus;
    const QStringList texts = ColumnText::Split(index.data(Qt::DisplayRole).toString());

    painter->save();
    painter->fillRect(row, palette.color(enabled ? QPalette::Base : QPalette::Button));

    // Column edges, in the tree's own coordinates (the tree is as wide as all columns).
    const int columns = m_owner->ColumnCount();
    int right = 0;
    painter->setPen(palette.color(QPalette::Midlight));
    for (int column = 0; column < columns; ++column) {
        right += m_owner->ColumnWidth(column);
        if (right - 1 >= row.left()) {
            painter->drawLine(right - 1, row.top(), right - 1, row.bottom());
        }
    }
    painter->drawLine(row.left(), row.bottom(), std::max(row.left(), right - 1), row.bottom());

    // Column 0: icon, then the label, which never runs past its column.
    int textStart = row.left();
    const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    if (!icon.isNull()) {
        const QSize iconSize = tree->iconSize();
        const QRect iconRect(textStart + 2, row.top() + (row.height() - iconSize.height()) / 2,
                             iconSize.width(), iconSize.height());
        icon.paint(painter, iconRect, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
        textStart = iconRect.right() + 3;
    }
    const QFontMetrics metrics(option.font);
    const QString first = texts.value(0);
    const int firstWidth = m_owner->ColumnWidth(0);
    const int labelRight =
        std::min(textStart + metrics.horizontalAdvance(first) + 4, firstWidth - 4);
    QRect label(textStart, row.top(), std::max(0, labelRight - textStart), row.height() - 1);
    if (selected) {
        const QRect highlight = tree->IsFullRowSelect() ? QRect(textStart, row.top(),
                                                                right - textStart, row.height() - 1)
                                                        : label;
        painter->fillRect(highlight, palette.color(QPalette::Highlight));
        if (focused) {
            painter->setPen(QPen(palette.color(QPalette::HighlightedText), 1, Qt::DotLine));
            painter->drawRect(highlight.adjusted(0, 0, -1, -1));
        }
    }
    painter->setFont(option.font);
    painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QRect firstText = label.translated(2, 1).adjusted(0, 0, -2, 0);
    painter->drawText(firstText, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      metrics.elidedText(first, Qt::ElideRight, firstText.width()));

    // Further columns, each in its own cell.
    painter->setPen(palette.color(enabled ? QPalette::Text : QPalette::PlaceholderText));
    int left = firstWidth;
    for (int column = 1; column < columns; ++column) {
        const int width = m_owner->ColumnWidth(column);
        QRect cell(left + 1, row.top(), width - 2, row.height());
        cell.adjust(m_owner->TextInset(), 1, -2, -1);
        left += width;
        if (cell.width() <= 0 || cell.height() <= 0) {
            continue;
        }
        painter->drawText(
            cell,
            AlignmentOf(m_owner->ColumnFormat(column)) | Qt::AlignVCenter | Qt::TextSingleLine,
            metrics.elidedText(texts.value(column), Qt::ElideRight, cell.width()));
    }
    painter->restore();
}

}  // namespace

CColumnTreeCtrl::CColumnTreeCtrl(QWidget* parent) : QWidget(parent) {
    m_tree = new CCustomTreeChildCtrl(this);
    m_tree->setObjectName("columnTreeItems");
    m_tree->setItemDelegate(new CColumnItemDelegate(this));

    m_headerModel = new QStandardItemModel(0, 0, this);
    m_header = new QHeaderView(Qt::Horizontal, this);
    m_header->setObjectName("columnTreeHeader");
    m_header->setModel(m_headerModel);
    m_header->setSectionsClickable(true);
    m_header->setSectionsMovable(false);
    m_header->setStretchLastSection(false);
    m_header->setSectionResizeMode(QHeaderView::Interactive);
    m_header->setMinimumSectionSize(1);
    m_header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_fillerModel = new QStandardItemModel(0, 0, this);
    m_filler = new QHeaderView(Qt::Horizontal, this);
    m_filler->setObjectName("columnTreeFiller");
    m_filler->setModel(m_fillerModel);
    m_filler->setSectionsClickable(false);
    m_filler->hide();

    m_scrollBar = new QScrollBar(Qt::Horizontal, this);
    m_scrollBar->setObjectName("columnTreeScrollBar");
    m_scrollBar->setSingleStep(15);
    m_scrollBar->hide();

    m_header->setFont(m_tree->font());
    m_filler->setFont(m_tree->font());
    // Every style here draws with the modern common-controls metrics: the wider inset.
    m_textInset = 9;
    m_headerHeight = m_header->sizeHint().height();
    m_scrollPosition = 0;

    connect(m_header, &QHeaderView::sectionResized, this, &CColumnTreeCtrl::OnSectionResized);
    connect(m_scrollBar, &QScrollBar::valueChanged, this, &CColumnTreeCtrl::ScrollTo);
    connect(m_tree, &QTreeWidget::itemExpanded, this, &CColumnTreeCtrl::UpdateColumns);
    connect(m_tree, &QTreeWidget::itemCollapsed, this, &CColumnTreeCtrl::UpdateColumns);
    connect(m_tree->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &CColumnTreeCtrl::UpdateColumns);
    ReadColumnWidths();
}

int CColumnTreeCtrl::InsertColumn(int column, const QString& heading, int format, int width) {
    const int count = ColumnCount();
    if (count >= kMaxColumns) {
        return -1;
    }
    column = std::clamp(column, 0, count);
    std::move_backward(m_formats.begin() + column, m_formats.begin() + count,
                       m_formats.begin() + count + 1);
    m_formats[static_cast<size_t>(column)] = format;
    m_headerModel->insertColumn(column);
    m_headerModel->setHeaderData(column, Qt::Horizontal, heading);
    m_headerModel->setHeaderData(column, Qt::Horizontal,
                                 QVariant::fromValue(AlignmentOf(format) | Qt::AlignVCenter),
                                 Qt::TextAlignmentRole);
    if (width < 0) {
        width = m_header->fontMetrics().horizontalAdvance(heading) + 2 * m_textInset + 8;
    }
    m_header->resizeSection(column, width);
    if (m_fillerModel->columnCount() == 0) {
        m_fillerModel->insertColumn(0);
        m_filler->resizeSection(0, m_tree->verticalScrollBar()->sizeHint().width() + 5);
    }
    m_headerHeight = m_header->sizeHint().height();
    ReadColumnWidths();
    return column;
}

bool CColumnTreeCtrl::DeleteColumn(int column) {
    const int count = ColumnCount();
    if (column < 0 || column >= count) {
        return false;
    }
    m_headerModel->removeColumn(column);
    std::move(m_formats.begin() + column + 1, m_formats.begin() + count,
              m_formats.begin() + column);
    m_formats[static_cast<size_t>(count - 1)] = FormatLeft;
    if (ColumnCount() == 0) {
        m_fillerModel->removeColumn(0);
    }
    ReadColumnWidths();
    return true;
}

int CColumnTreeCtrl::ColumnCount() const {
    return m_headerModel->columnCount();
}

int CColumnTreeCtrl::ColumnWidth(int column) const {
    return column >= 0 && column < kMaxColumns ? m_widths[static_cast<size_t>(column)] : 0;
}

int CColumnTreeCtrl::ColumnFormat(int column) const {
    return column >= 0 && column < kMaxColumns ? m_formats[static_cast<size_t>(column)]
                                               : FormatLeft;
}

QTreeWidgetItem* CColumnTreeCtrl::InsertItem(const QString& itemText, QTreeWidgetItem* parent) {
    auto* item = new QTreeWidgetItem(QStringList{itemText});
    if (parent != nullptr) {
        parent->addChild(item);
    } else {
        m_tree->addTopLevelItem(item);
    }
    return item;
}

QString CColumnTreeCtrl::GetItemText(const QTreeWidgetItem* item, int column) const {
    if (item == nullptr) {
        return {};
    }
    return ColumnText::Split(item->text(0)).value(column);
}

void CColumnTreeCtrl::SetItemText(QTreeWidgetItem* item, int column, const QString& text) {
    if (item == nullptr) {
        return;
    }
    item->setText(0, ColumnText::Replace(item->text(0), column, text, ColumnCount()));
}

void CColumnTreeCtrl::ReadColumnWidths() {
    m_totalWidth = 0;
    m_widths.fill(0);
    for (int column = 0; column < ColumnCount(); ++column) {
        m_widths[static_cast<size_t>(column)] = m_header->sectionSize(column);
        m_totalWidth += m_header->sectionSize(column);
    }
    m_tree->SetFirstColumnWidth(m_widths[0]);
    UpdateColumns();
}

void CColumnTreeCtrl::OnSectionResized(int column, int, int newSize) {
    if (column == 0 && newSize < m_firstColumnMinimum) {
        // Refused: column 0 stays at its minimum however far the divider is dragged.
        m_header->resizeSection(0, m_firstColumnMinimum);
        return;
    }
    ReadColumnWidths();
    m_tree->viewport()->update();
}

bool CColumnTreeCtrl::VerticalBarVisible() const {
    const QScrollBar* bar = m_tree->verticalScrollBar();
    return bar->maximum() > bar->minimum();
}

int CColumnTreeCtrl::NeededWidth() const {
    return m_totalWidth +
           (VerticalBarVisible() ? m_tree->verticalScrollBar()->sizeHint().width() : 0) +
           2 * m_tree->frameWidth();
}

void CColumnTreeCtrl::UpdateColumns() {
    if (m_laying) {
        return;
    }
    m_laying = true;
    const int w = width();
    const int h = height();
    const int needed = NeededWidth();
    const int barHeight = m_scrollBar->sizeHint().height();
    m_scrollPosition = std::clamp(m_scrollPosition, 0, std::max(0, needed - w));
    {
        const QSignalBlocker block(m_scrollBar);
        m_scrollBar->setRange(0, std::max(0, needed - w));
        m_scrollBar->setPageStep(std::max(1, w));
        m_scrollBar->setValue(m_scrollPosition);
    }
    const bool showBar = w < needed || h < m_headerHeight + barHeight;
    m_header->setGeometry(-m_scrollPosition, 0, std::max(needed, w + m_scrollPosition),
                          m_headerHeight);
    if (VerticalBarVisible()) {
        const int fillerWidth =
            m_tree->verticalScrollBar()->sizeHint().width() + m_tree->frameWidth();
        m_filler->setGeometry(needed - m_scrollPosition - fillerWidth, 0, fillerWidth,
                              m_headerHeight);
        m_filler->show();
        m_filler->raise();
    } else {
        m_filler->hide();
    }
    const int treeBottom = showBar ? h - barHeight : h;
    m_tree->SetOffsetX(m_scrollPosition);
    m_tree->setGeometry(-m_scrollPosition, m_headerHeight, needed,
                        std::max(0, treeBottom - m_headerHeight));
    m_scrollBar->setGeometry(0, h - barHeight, w, barHeight);
    m_scrollBar->setVisible(showBar);
    m_tree->viewport()->update();
    m_laying = false;
}

void CColumnTreeCtrl::ScrollTo(int position) {
    const int limit = std::max(0, NeededWidth() - width());
    position = std::clamp(position, 0, limit);
    if (position != m_scrollPosition) {
        m_scrollPosition = position;
        UpdateColumns();
    }
}

CColumnTreeCtrl::HitTestInfo CColumnTreeCtrl::HitTest(const QPoint& point) const {
    HitTestInfo info;
    const QPoint inTree = m_tree->viewport()->mapFrom(this, point);
    if (point.y() < m_headerHeight || !m_tree->viewport()->rect().contains(inTree)) {
        return info;
    }
    info.item = m_tree->itemAt(inTree);
    int left = 0;
    for (int column = 0; column < ColumnCount(); ++column) {
        const int right = left + m_widths[static_cast<size_t>(column)];
        if (inTree.x() >= left && inTree.x() < right) {
            info.column = column;
            break;
        }
        left = right;
    }
    if (info.item == nullptr) {
        return info;
    }
    const QModelIndex index = m_tree->indexFromItem(info.item);
    const QRect rect = m_tree->visualRect(index);
    const bool hasIcon = !info.item->icon(0).isNull();
    if (inTree.x() < rect.left()) {
        const int indentation = m_tree->indentation();
        info.flags = inTree.x() >= rect.left() - indentation && info.item->childCount() > 0
                         ? OnItemButton
                         : OnItemIndent;
    } else if (hasIcon && inTree.x() < rect.left() + m_tree->iconSize().width() + 4) {
        info.flags = OnItemIcon;
    } else if (inTree.x() < m_tree->SelectableRight(index)) {
        info.flags = OnItemLabel;
    } else {
        info.flags = OnItemRight;
    }
    return info;
}

void CColumnTreeCtrl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    UpdateColumns();
}

void CColumnTreeCtrl::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_tree->setFont(font());
        m_header->setFont(font());
        m_filler->setFont(font());
        m_headerHeight = m_header->sizeHint().height();
        UpdateColumns();
    }
}
