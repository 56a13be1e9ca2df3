#include "gui/recovery/PreviewController.h"

#include <QLabel>

#include "engine/indexes/RebuiltMessage.h"
#include "engine/mime/CMessageSummary.h"
#include "gui/recovery/AttachmentsSaveJob.h"
#include "gui/recovery/CMailBodyView.h"
#include "gui/recovery/MessageHeaderPane.h"
#include "gui/recovery/PreviewJob.h"

PreviewController::PreviewController(MessageHeaderPane* header, CMailBodyView* body,
                                     QObject* parent)
    : QObject(parent), m_header(header), m_body(body), m_busyMark(new QLabel(body)) {
    m_busyDelay.setSingleShot(true);
    m_busyDelay.setInterval(kBusyDelayMs);
    connect(&m_busyDelay, &QTimer::timeout, this, [this] { ShowBusyMark(IsBusy()); });
    m_busyMark->setObjectName("previewBusy");
    m_busyMark->setText("Loading message...");
    m_busyMark->setStyleSheet(
        "QLabel { background: #fff8d0; border: 1px solid #c8b560; padding: 2px 6px; }");
    m_busyMark->hide();
}

PreviewController::~PreviewController() = default;

bool PreviewController::IsBusy() const {
    return m_running.has_value() || m_waiting.has_value();
}

void PreviewController::Show(const MessageRow& row, int sourceRow) {
    if (row.indexOnly && !row.rebuilt) {
        // No bytes to read: the panes show what the index kept and why the text is missing.
        // A running job's result is dropped, as for any newer request.
        m_waiting.reset();
        if (m_job != nullptr) {
            m_job->RequestStop();
        }
        ShowHeader(row, {});
        m_header->SetAttachmentReader({});
        m_body->ShowBody(row.note, false);
        m_shownRow = sourceRow;
        emit shown(m_shownRow);
        return;
    }
    m_waiting = Request{row, sourceRow};
    if (m_job == nullptr) {
        StartNext();
    } else {
        // Its result will be dropped; a parse cannot be cut short, but a job may end early.
        m_job->RequestStop();
    }
    if (!m_busyDelay.isActive() && !m_busyMark->isVisible()) {
        m_busyDelay.start();
    }
}

void PreviewController::SetMailbox(std::shared_ptr<OpenedMailbox> mailbox) {
    Clear();
    m_mailbox = std::move(mailbox);
}

void PreviewController::Clear() {
    m_waiting.reset();
    if (m_job != nullptr) {
        m_job->RequestStop();
    }
    m_shownRow = -1;
    m_header->Clear();
    m_body->Clear();
    if (!IsBusy()) {
        m_busyDelay.stop();
        ShowBusyMark(false);
    }
}

void PreviewController::StartNext() {
    m_running = std::move(m_waiting);
    m_waiting.reset();
    if (!m_running.has_value()) {
        return;
    }
    m_job = std::make_unique<PreviewJob>(m_mailbox, m_running->row.index);
    connect(m_job.get(), &WorkerJob::finished, this, &PreviewController::OnFinished);
    m_job->Start();
}

void PreviewController::OnFinished() {
    PreviewResult preview = m_job->TakeResult();
    const bool stopped = m_job->StopRequested();
    // Queued from the worker's last signal: the worker has nothing left to do but return.
    m_job.reset();
    std::optional<Request> done = std::move(m_running);
    m_running.reset();
    if (m_waiting.has_value()) {
        StartNext();
        return;
    }
    m_busyDelay.stop();
    ShowBusyMark(false);
    if (stopped || !done.has_value()) {
        return;
    }
    const MessageRow& row = done->row;
    ShowHeader(row, preview);
    std::shared_ptr<const CMessageSummary> summary = preview.summary;
    m_header->SetAttachmentReader([mailbox = m_mailbox, message = row.index,
                                   parts = preview.attachmentParts](int index, std::string& bytes) {
        return mailbox != nullptr && index >= 0 && static_cast<size_t>(index) < parts.size() &&
               PreviewJob::ReadAttachment(*mailbox, message, parts[static_cast<size_t>(index)],
                                          bytes);
    });
    m_header->SetSaveAllJobMaker([mailbox = m_mailbox, message = row.index,
                                  parts = preview.attachmentParts,
                                  names = m_header->AttachmentNames()](const QString& folder) {
        return new AttachmentsSaveJob({mailbox, message, parts, names, folder});
    });
    m_body->SetRemoteAddresses(preview.remoteAddresses);
    // A rebuilt message says so above its text: it is not the message as it was sent.
    m_body->ShowBody(row.rebuilt && !preview.isHtml
                         ? "[" + QString::fromUtf8(kRebuiltNote.data(), kRebuiltNote.size()) +
                               "]\n\n" + preview.body
                         : preview.body,
                     preview.isHtml, [summary](std::string_view cid, std::string& bytes) {
                         return summary && summary->ContentById(cid, bytes);
                     });
    m_shownRow = done->sourceRow;
    emit shown(m_shownRow);
}

void PreviewController::ShowHeader(const MessageRow& row, const PreviewResult& preview) {
    m_header->Clear();
    m_header->AddPreviewItem(row.subject, MessageHeaderPane::kSubject);
    m_header->AddPreviewItem(row.from, MessageHeaderPane::kSender);
    m_header->AddPreviewItem(row.to, MessageHeaderPane::kRecipients);
    m_header->AddPreviewItem(preview.cc, MessageHeaderPane::kCc);
    m_header->AddPreviewItem(CMessageListModel::DateCell(row) == row.date
                                 ? row.date
                                 : CMessageListModel::DateCell(row) + "  (" + row.date + ")",
                             MessageHeaderPane::kDate);
    for (size_t i = 0; i < preview.attachmentNames.size(); ++i) {
        m_header->AddAttachment(
            QString::fromStdString(preview.attachmentNames[i]),
            i < preview.attachmentSizes.size() ? preview.attachmentSizes[i] : -1);
    }
}

void PreviewController::ShowBusyMark(bool on) {
    if (!on) {
        m_busyMark->hide();
        return;
    }
    m_busyMark->adjustSize();
    m_busyMark->move(std::max(0, m_body->width() - m_busyMark->width() - 24), 6);
    m_busyMark->show();
    m_busyMark->raise();
}
