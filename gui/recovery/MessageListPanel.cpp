#include "gui/recovery/MessageListPanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QShortcut>
#include <QVBoxLayout>

#include "gui/controls/ControlFonts.h"
#include "gui/recovery/MessageListFilter.h"
#include "gui/recovery/MessageListView.h"

namespace {

QString Grouped(int n) {
    return QLocale(QLocale::English).toString(n);
}

}  // namespace

MessageListPanel::MessageListPanel(QWidget* parent)
    : QWidget(parent),
      m_filterEdit(new QLineEdit(this)),
      m_deletedChoice(new QComboBox(this)),
      m_count(new QLabel(this)),
      m_list(new MessageListView(this)) {
    setObjectName("messageListPanel");
    m_filterEdit->setObjectName("messageFilter");
    m_filterEdit->setPlaceholderText("Filter by From, To or Subject (Ctrl+F)");
    m_filterEdit->setClearButtonEnabled(true);
    m_filterEdit->setFont(MakeFont(15, 400));
    m_deletedChoice->setObjectName("deletedFilter");
    m_deletedChoice->addItem("All messages", static_cast<int>(DeletedView::All));
    m_deletedChoice->addItem("Only deleted", static_cast<int>(DeletedView::OnlyDeleted));
    m_deletedChoice->addItem("Hide deleted", static_cast<int>(DeletedView::HideDeleted));
    m_deletedChoice->setToolTip(
        "Deleted messages are those the mail program deleted but has not yet compacted away");
    m_deletedChoice->setFont(MakeFont(15, 400));
    m_count->setObjectName("messageCount");
    m_count->setFont(MakeFont(15, 400));
    m_count->setTextInteractionFlags(Qt::NoTextInteraction);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(8);
    bar->addWidget(m_filterEdit, 3);
    bar->addWidget(m_deletedChoice);
    bar->addWidget(m_count, 2);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addLayout(bar);
    column->addWidget(m_list, 1);

    m_typing.setSingleShot(true);
    m_typing.setInterval(kTypingDelayMs);
    connect(&m_typing, &QTimer::timeout, this, &MessageListPanel::ApplyFilter);
    connect(m_filterEdit, &QLineEdit::textEdited, &m_typing, qOverload<>(&QTimer::start));
    // The clear button and Return apply at once.
    connect(m_filterEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty()) {
            ApplyFilter();
        }
    });
    connect(m_filterEdit, &QLineEdit::returnPressed, this, &MessageListPanel::ApplyFilter);
    connect(m_deletedChoice, &QComboBox::currentIndexChanged, this, [this] {
        m_list->Filter()->SetDeletedView(
            static_cast<DeletedView>(m_deletedChoice->currentData().toInt()));
        m_list->ScrollToSelection();
    });

    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, [this] {
        m_filterEdit->setFocus(Qt::ShortcutFocusReason);
        m_filterEdit->selectAll();
    });
    m_filterEdit->installEventFilter(this);

    MessageListFilter* filter = m_list->Filter();
    for (const auto signal :
         {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(filter, signal, this, &MessageListPanel::UpdateCount);
    }
    connect(filter, &QAbstractItemModel::modelReset, this, &MessageListPanel::UpdateCount);
    connect(filter, &QAbstractItemModel::layoutChanged, this, &MessageListPanel::UpdateCount);
    connect(m_list->Model(), &CMessageListModel::countChanged, this,
            &MessageListPanel::UpdateCount);
    UpdateCount();
}

bool MessageListPanel::eventFilter(QObject* watched, QEvent* event) {
    // Esc in the filter box empties it and goes back to the list.
    if (watched == m_filterEdit && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        !m_filterEdit->text().isEmpty()) {
        m_filterEdit->clear();
        m_list->setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MessageListPanel::ApplyFilter() {
    m_typing.stop();
    m_list->Filter()->SetFilterText(m_filterEdit->text());
    m_list->ScrollToSelection();
    UpdateCount();
}

QString MessageListPanel::CountLine(int messages, int deleted, int shown, bool filtering) {
    QString line = Grouped(messages) + (messages == 1 ? " message" : " messages");
    if (deleted > 0) {
        line += " \u00b7 " + Grouped(deleted) + " deleted";
    }
    if (filtering) {
        line += " \u00b7 " + Grouped(shown) + " shown";
    }
    return line;
}

void MessageListPanel::UpdateCount() {
    const CMessageListModel* model = m_list->Model();
    const MessageListFilter* filter = m_list->Filter();
    const QString line = CountLine(model->rowCount(), model->DeletedCount(), filter->rowCount(),
                                   filter->IsFiltering());
    m_count->setText(line);
    m_count->setToolTip(line);
}

QString MessageListPanel::CountText() const {
    return m_count->text();
}
