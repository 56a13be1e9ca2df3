#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "engine/mailbox/MessageSpan.h"
#include "gui/jobs/WorkerJob.h"

class CMessageSummary;

// What a preview shows of one message: its body, whether the body is HTML, the names of its
// attachments, its copy recipients, and the parsed message for the pictures the body refers to
// and the attachments' bytes.
struct PreviewResult {
    QString body;
    bool isHtml = false;
    QString cc;
    std::vector<std::string> attachmentNames;
    std::shared_ptr<const CMessageSummary> summary;
    // Where the message lies, for reading an attachment's bytes when the user asks for them.
    std::string messagePath;
    MessageSpan messageSpan;
};

// Parses one message of the opened mailbox in full on a worker; TakeResult once finished. A
// stop request cannot cut the parse short; the caller drops the result instead.
class PreviewJob final : public WorkerJob {
    Q_OBJECT

public:
    explicit PreviewJob(MessageSpan span);
    ~PreviewJob() override;

    // GUI thread, after finished.
    [[nodiscard]] PreviewResult TakeResult() { return std::move(m_result); }

    // The attachment names out of the summary's list, where each name ends with "???#".
    [[nodiscard]] static std::vector<std::string> SplitAttachmentNames(const std::string& names);

protected:
    void Run() override;

private:
    const MessageSpan m_span;
    // Written by Run only; read after finished.
    PreviewResult m_result;
};
