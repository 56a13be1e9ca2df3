#include "gui/recovery/FolderTreeView.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyledItemDelegate>
#include <QSvgRenderer>

#include "engine/indexes/IndexLedger.h"
#include "engine/indexes/SearchDatabase.h"
#include "engine/platform/Directory.h"
#include "gui/recovery/CFolderTreeModel.h"

// Resources of a static library are registered by hand, outside any namespace.
static void InitTreeResources() {
    Q_INIT_RESOURCE(tree);
}

namespace {

QPixmap RenderSvg(const QString& path, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return QPixmap::fromImage(image);
}

// Draws the item views' tick boxes with our 13 x 13 state images. One instance serves every
// folder tree; it lives as long as the application object.
class CTickBoxStyle final : public QProxyStyle {
public:
    static constexpr int kSize = 13;

    static QStyle* Instance() {
        static QPointer<CTickBoxStyle> style;
        if (style.isNull()) {
            style = new CTickBoxStyle;
            style->setParent(qApp);
        }
        return style.data();
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element != PE_IndicatorItemViewItemCheck) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const QPixmap& image = (option->state & State_On) ? m_ticked : m_empty;
        const QRect box(0, 0, kSize, kSize);
        const QRect placed = box.translated(option->rect.center() - box.center());
        painter->drawPixmap(placed, image);
        if (option->state & State_NoChange) {
            // Some of the mailboxes below are ticked: a small filled square in the empty box.
            painter->fillRect(placed.adjusted(3, 3, -3, -3), QColor(10, 93, 159));
        }
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight) {
            return kSize;
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override {
        // Only the item is highlighted, not the lines and buttons in front of it.
        if (hint == SH_ItemView_ShowDecorationSelected) {
            return 0;
        }
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }

private:
    CTickBoxStyle()
        : m_empty(RenderSvg(":/tree/tick_empty.svg", kSize)),
          m_ticked(RenderSvg(":/tree/tick_ticked.svg", kSize)) {}

    QPixmap m_empty;
    QPixmap m_ticked;
};

}  // namespace

// Paints the opened mailbox with its own colours even while it is selected, and tells where
// an item's tick box lies.
class CTreeItemDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    [[nodiscard]] QRect CheckRect(QStyleOptionViewItem option, const QModelIndex& index) const {
        initStyleOption(&option, index);
        const QWidget* widget = option.widget;
        const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        return style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, widget);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(Qt::BackgroundRole).isValid()) {  // only the opened mailbox has one
            option->state &= ~QStyle::State_Selected;
        }
    }
};

FolderTreeView::FolderTreeView(QWidget* parent)
    : QTreeView(parent),
      m_model(new CFolderTreeModel(m_tree, this)),
      m_delegate(new CTreeItemDelegate(this)) {
    InitTreeResources();
    m_tree.SetIndexCheck(&IndexRemembersMessages);
    m_tree.SetSearchIndexFolders([](const std::string& sourceRoot) {
        const std::string database = sourceRoot + "global-messages-db.sqlite";
        return KindOfPath(database) == EntryKind::File ? FoldersWithMessages(database)
                                                       : std::vector<std::string>{};
    });
    setObjectName("treeFldrView");
    setStyle(CTickBoxStyle::Instance());
    m_model->SetImages(
        {QIcon(RenderSvg(":/tree/folder.svg", 16)), QIcon(RenderSvg(":/tree/inbox.svg", 16)),
         QIcon(RenderSvg(":/tree/trash.svg", 16)), QIcon(RenderSvg(":/tree/letter.svg", 16))});
    setModel(m_model);
    setItemDelegate(m_delegate);
    setHeaderHidden(true);
    // Items are never cut short: a long name, such as the full path of a chosen file, widens
    // the column and the tree scrolls sideways, so that files in different folders stay apart.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setIconSize(QSize(16, 16));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The selection stays visible when the tree loses the focus.
    QPalette colours = palette();
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText}) {
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    }
    setPalette(colours);
}

FolderTreeView::~FolderTreeView() = default;

QModelIndex FolderTreeView::IndexOfItem(CFolderTree::ItemId item) const {
    return m_model->IndexOf(item);
}

QRect FolderTreeView::TickBoxRect(const QModelIndex& index) const {
    if (!index.isValid()) {
        return {};
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return m_delegate->CheckRect(option, index);
}

void FolderTreeView::ShowMessageCount(const std::string& path, uint64_t messages,
                                      uint64_t deleted) {
    const CFolderTree::ItemId opened = m_model->CurrentItem();
    if (m_tree.IsValid(opened) && m_tree.MailboxAt(opened).path == path) {
        m_model->SetMessageCount(opened, messages, deleted);
    }
}

void FolderTreeView::ForgetOpenedMailbox() {
    m_model->SetCurrentItem(CFolderTree::kNoItem);
    clearSelection();
}

void FolderTreeView::LoadFolder(const std::string& folder) {
    Load([&] { m_tree.LoadFolder(folder); });
}

void FolderTreeView::LoadFileList(const std::vector<std::string>& files) {
    Load([&] { m_tree.LoadFileList(files); });
}

void FolderTreeView::ClearTree() {
    Load([&] { m_tree.Clear(); });
}

void FolderTreeView::Load(const std::function<void()>& fill) {
    m_model->BeginReset();
    fill();
    m_model->EndReset();
    if (m_tree.Root() != CFolderTree::kNoItem) {
        ExpandAsTheTreeSays(m_tree.Root());
    }
    // Every tick is gone with the old items, so Save must not stay enabled from them.
    emit ticksChanged(HasCheckedMailbox());
}

void FolderTreeView::ExpandAsTheTreeSays(CFolderTree::ItemId item) {
    const CFolderTree::Item& node = m_tree.GetItem(item);
    if (node.expanded) {
        setExpanded(m_model->IndexOf(item), true);
    }
    for (const CFolderTree::ItemId child : node.children) {
        ExpandAsTheTreeSays(child);
    }
}

void FolderTreeView::mousePressEvent(QMouseEvent* event) {
    // A click on a tick box ticks and goes no further: it neither selects nor opens the item.
    const QPoint position = event->position().toPoint();
    if (event->button() == Qt::LeftButton && TickAt(position)) {
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
    // A click on the item itself opens it; one on the +/- box only expands or collapses.
    const QModelIndex index = indexAt(position);
    if (event->button() == Qt::LeftButton && index.isValid() &&
        visualRect(index).contains(position)) {
        OpenItem(index);
    }
}

void FolderTreeView::keyPressEvent(QKeyEvent* event) {
    // The arrow keys only move: reading a mailbox on every step through the tree would be slow
    // and surprising. Return opens the current item, Space ticks it.
    switch (event->key()) {
        case Qt::Key_Space:
            if (currentIndex().isValid() && event->modifiers() == Qt::NoModifier) {
                TickItem(currentIndex());
                event->accept();
                return;
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (currentIndex().isValid()) {
                OpenItem(currentIndex());
                event->accept();
                return;
            }
            break;
        default:
            break;
    }
    QTreeView::keyPressEvent(event);
}

void FolderTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second click of a quick pair on a tick box is a tick of its own, not an expand.
    if (event->button() == Qt::LeftButton && TickAt(event->position().toPoint())) {
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

bool FolderTreeView::TickAt(const QPoint& position) {
    const QModelIndex index = indexAt(position);
    if (!index.isValid() || !TickBoxRect(index).contains(position)) {
        return false;
    }
    TickItem(index);
    return true;
}

void FolderTreeView::TickItem(const QModelIndex& index) {
    const CFolderTree::ItemId item = m_model->ItemOf(index);
    // A folder with some mailboxes ticked below it is ticked whole by the next tick; a mailbox
    // shown with its subfolders ticks them with it.
    const bool ticked = m_model->ShownTick(item) != Qt::Checked;
    m_tree.SetTicked(item, ticked);
    m_model->TicksChanged();
    emit ticksChanged(HasCheckedMailbox());
}

void FolderTreeView::OpenItem(const QModelIndex& index) {
    const CFolderTree::ItemId item = m_model->ItemOf(index);
    if (item == m_model->CurrentItem() || !m_tree.IsValid(item) ||
        m_tree.GetItem(item).kind != CFolderTree::Kind::Mailbox) {
        return;  // folders are not opened
    }
    if (m_tree.GetItemPath(item).empty()) {
        return;  // the root of a tree without folders names no file
    }
    m_model->SetCurrentItem(item);
    emit mailboxOpened(m_tree.MailboxAt(item));
}

void FolderTreeView::drawBranches(QPainter* painter, const QRect& rect,
                                  const QModelIndex& index) const {
    // Dotted lines joining each item to its parent and siblings, and a box with + or - on
    // items that have children, as the platform's classic tree control draws them.
    const int indent = indentation();
    const int midY = rect.center().y();
    int column = rect.right() + 1 - indent;  // the item's own branch column
    painter->save();
    painter->setPen(QPen(QColor(160, 160, 160), 1, Qt::DotLine));
    const int x = column + indent / 2;
    const bool hasAbove = index.row() > 0 || index.parent().isValid();
    const bool hasBelow = index.sibling(index.row() + 1, 0).isValid();
    painter->drawLine(x, hasAbove ? rect.top() : midY, x, hasBelow ? rect.bottom() : midY);
    painter->drawLine(x, midY, column + indent - 2, midY);
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) {
        column -= indent;
        if (up.sibling(up.row() + 1, 0).isValid()) {
            painter->drawLine(column + indent / 2, rect.top(), column + indent / 2, rect.bottom());
        }
    }
    if (model()->hasChildren(index)) {
        const QRect box(x - 4, midY - 4, 8, 8);
        painter->setPen(QColor(120, 120, 120));
        painter->fillRect(box, Qt::white);
        painter->drawRect(box);
        painter->setPen(Qt::black);
        painter->drawLine(x - 2, midY, x + 2, midY);
        if (!isExpanded(index)) {
            painter->drawLine(x, midY - 2, x, midY + 2);
        }
    }
    painter->restore();
}
