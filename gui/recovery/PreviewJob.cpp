#include "gui/recovery/PreviewJob.h"

#include "engine/mime/CMessageSummary.h"
#include "gui/recovery/OpenedMailbox.h"

PreviewJob::PreviewJob(std::shared_ptr<OpenedMailbox> mailbox, size_t index)
    : m_mailbox(std::move(mailbox)), m_index(index) {}

PreviewJob::~PreviewJob() {
    StopAndJoin();
}

bool PreviewJob::ReadAttachment(OpenedMailbox& mailbox, size_t index, size_t part,
                                std::string& bytes) {
    return mailbox.With([&](MailboxMessages& messages) {
        MessageSpan span;
        const FileHandle* file = messages.Message(index, span);
        return file != nullptr && CMessageSummary::AttachmentContent(*file, span, part, bytes);
    });
}

void PreviewJob::Run() {
    auto summary = std::make_shared<CMessageSummary>();
    if (m_mailbox != nullptr) {
        // A message the mailbox lost shows as it was rebuilt from the search database.
        if (const std::optional<std::string> rebuilt = m_mailbox->RebuiltBytes(m_index)) {
            summary->LoadBytes(*rebuilt, SummaryMode::Full);
        } else {
            m_mailbox->With([&](MailboxMessages& messages) {
                MessageSpan span;
                if (const FileHandle* file = messages.Message(m_index, span)) {
                    summary->Load(*file, span, SummaryMode::Full);
                    ReadSizes(*file, span, *summary);
                } else {
                    m_result.failure = messages.FailureText();
                }
            });
        }
    }
    if (!summary->HtmlBody().empty()) {
        m_result.body = QString::fromStdString(summary->HtmlBody());
        m_result.isHtml = true;
    } else {
        m_result.body = QString::fromStdString(summary->PlainBody());
    }
    m_result.cc = QString::fromStdString(summary->CcText()).remove('\r').remove('\n');
    m_result.attachmentNames = summary->AttachmentList();
    m_result.attachmentParts = summary->AttachmentParts();
    for (const std::string& address : summary->RemoteAddresses()) {
        m_result.remoteAddresses << QString::fromStdString(address);
    }
    m_result.summary = std::move(summary);
}

void PreviewJob::ReadSizes(const FileHandle& file, const MessageSpan& span,
                           const CMessageSummary& summary) {
    const std::vector<size_t>& parts = summary.AttachmentParts();
    m_result.attachmentSizes.assign(parts.size(), -1);
    if (parts.empty() || StopRequested()) {
        return;
    }
    std::vector<int64_t> byPart;
    (void)CMessageSummary::EachAttachmentContent(
        file, span, kSizeReadLimit, [&byPart](size_t, std::string_view bytes) {
            byPart.push_back(static_cast<int64_t>(bytes.size()));
            return true;
        });
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i] < byPart.size()) {
            m_result.attachmentSizes[i] = byPart[parts[i]];
        }
    }
}
