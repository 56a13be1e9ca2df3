#include "gui/recovery/MessageListView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <chrono>

#include "engine/mailbox/MailboxSplitter.h"
#include "engine/mime/CMessageSummary.h"
#include "gui/controls/ControlFonts.h"
#include "gui/controls/WindowMessages.h"
#include "gui/recovery/CDlgEmailsPreview.h"
#include "gui/recovery/CMailBodyView.h"
#include "gui/recovery/MessageHeaderPane.h"
#include "gui/recovery/PreviewJob.h"
#include "gui/shell/CMessageBox.h"
#include "gui/shell/SharedSettings.h"

namespace {}  // namespace

MessageListView::MessageListView(QWidget* parent)
    : QTableView(parent), CWindowMessageTarget(this), m_model(new CMessageListModel(this)) {
    setObjectName("listCtrlView");
    setProperty("controlId", kControlId);
    setModel(m_model);
    setFont(MakeFont(16, 400));
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setIconSize(QSize(16, 16));
    verticalHeader()->hide();
    // Fixed row heights keep scrolling through 100,000 rows cheap.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

MessageListView::~MessageListView() = default;

void MessageListView::SetPreviewPanes(MessageHeaderPane* header, CMailBodyView* body,
                                      std::function<void(bool)> relayout) {
    m_header = header;
    m_body = body;
    m_relayout = std::move(relayout);
}

void MessageListView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    SetColumnWidths();
}

void MessageListView::SetColumnWidths() {
    const int quarter = viewport()->width() / 4;
    setColumnWidth(CMessageListModel::kNumber, 60);
    setColumnWidth(CMessageListModel::kFrom, quarter);
    setColumnWidth(CMessageListModel::kTo, quarter);
    setColumnWidth(CMessageListModel::kSubject, quarter);
    setColumnWidth(CMessageListModel::kDate, quarter - 60);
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

void MessageListView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid()) {
            ShowMessage(index.row());
        }
    }
    QTableView::mousePressEvent(event);
}

void MessageListView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = selectionModel()->currentIndex();
    const int mark = current.isValid() && selectionModel()->isRowSelected(current.row(), {})
                         ? current.row()
                         : -1;
    int target = mark;
    if (event->key() == Qt::Key_Up) {
        target = mark - 1;
    } else if (event->key() == Qt::Key_Down) {
        target = mark + 1;
    }
    // A key whose target row does not exist is ignored altogether: the selection stays.
    if (target < 0 || target >= m_model->rowCount()) {
        event->accept();
        return;
    }
    ShowMessage(target);
    QTableView::keyPressEvent(event);
}

void MessageListView::ShowMessage(int row) {
    if (row < 0 || row >= m_model->rowCount()) {
        return;
    }
    const MessageRow& shown = m_model->Row(row);
    const QString subject = shown.subject;
    const QString sender = shown.from;
    const QString recipients = shown.to;
    PreviewJob job(shown.span);
    {
        CDlgEmailsPreview dialog(job, this);
        dialog.exec();
    }
    const PreviewResult preview = job.TakeResult();
    if (m_header != nullptr) {
        m_header->Clear();
    }
    if (m_relayout) {
        m_relayout(!preview.attachmentNames.empty());
    }
    if (m_header != nullptr) {
        m_header->AddPreviewItem(subject, MessageHeaderPane::kSubject);
        m_header->AddPreviewItem(sender, MessageHeaderPane::kSender);
        m_header->AddPreviewItem(recipients, MessageHeaderPane::kRecipients);
        for (const std::string& name : preview.attachmentNames) {
            m_header->AddPreviewItem(QString::fromStdString(name), MessageHeaderPane::kAttachment);
        }
    }
    if (m_body != nullptr) {
        std::shared_ptr<const CMessageSummary> summary = preview.summary;
        m_body->ShowBody(preview.body, preview.isHtml,
                         [summary](std::string_view cid, std::string& bytes) {
                             return summary && summary->ContentById(cid, bytes);
                         });
    }
}
