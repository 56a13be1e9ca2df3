#include "gui/recovery/PreviewJob.h"

#include "engine/mailbox/MailboxMessages.h"
#include "engine/mime/CMessageSummary.h"
#include "gui/shell/SharedSettings.h"

PreviewJob::PreviewJob(MessageSpan span) : m_span(span) {}

PreviewJob::~PreviewJob() {
    StopAndJoin();
}

std::vector<std::string> PreviewJob::SplitAttachmentNames(const std::string& names) {
    std::vector<std::string> split;
    std::string token;
    for (const char c : names) {
        if (c == '?' || c == '#') {
            if (!token.empty()) {
                split.push_back(token);
            }
            token.clear();
        } else {
            token += c;
        }
    }
    if (!token.empty()) {
        split.push_back(token);
    }
    return split;
}

void PreviewJob::Run() {
    auto summary = std::make_shared<CMessageSummary>();
    // The opened mailbox is read by path: the list holds no open handle.
    const std::string path = SharedSettings::GetCurrentSourcePath();
    if (IsMessageFolder(path)) {
        // The row's span lies in the files laid end to end; the message is the file it starts.
        MailboxMessages folder;
        std::string reason;
        if (folder.Open(path, nullptr, reason)) {
            const auto& spans = folder.Spans();
            for (size_t i = 0; i < spans.size(); ++i) {
                MessageSpan inFile;
                const FileHandle* file = nullptr;
                if (spans[i].offset == m_span.offset && (file = folder.Message(i, inFile))) {
                    summary->Load(*file, inFile, SummaryMode::Full);
                    m_result.messagePath = folder.MessagePath(i);
                    m_result.messageSpan = inFile;
                    break;
                }
            }
        }
    } else {
        summary->Load(path, m_span, SummaryMode::Full);
        m_result.messagePath = path;
        m_result.messageSpan = m_span;
    }
    if (!summary->HtmlBody().empty()) {
        m_result.body = QString::fromStdString(summary->HtmlBody());
        m_result.isHtml = true;
    } else {
        m_result.body = QString::fromStdString(summary->PlainBody());
    }
    m_result.cc = QString::fromStdString(summary->CcText()).remove('\r').remove('\n');
    m_result.attachmentNames = SplitAttachmentNames(summary->AttachmentNames());
    m_result.summary = std::move(summary);
}
