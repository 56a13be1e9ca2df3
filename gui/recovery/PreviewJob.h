#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "gui/jobs/WorkerJob.h"

class CMessageSummary;
class OpenedMailbox;

// What a preview shows of one message: its body, whether the body is HTML, the names of its
// attachments (one entry each, as the message names them), its copy recipients, and the parsed
// message for the pictures the body refers to.
struct PreviewResult {
    QString body;
    bool isHtml = false;
    QString cc;
    std::vector<std::string> attachmentNames;
    std::shared_ptr<const CMessageSummary> summary;
    // Why the message could not be read (its file could not be opened); empty when it was.
    std::string failure;
};

// Parses message index of the opened mailbox in full on a worker, through the mailbox's own
// open; TakeResult once finished. A stop request cannot cut the parse short; the caller drops
// the result instead.
class PreviewJob final : public WorkerJob {
    Q_OBJECT

public:
    PreviewJob(std::shared_ptr<OpenedMailbox> mailbox, size_t index);
    ~PreviewJob() override;

    // GUI thread, after finished.
    [[nodiscard]] PreviewResult TakeResult() { return std::move(m_result); }

    // The decoded bytes of attachment attachment of message index; false when it cannot be read.
    [[nodiscard]] static bool ReadAttachment(OpenedMailbox& mailbox, size_t index,
                                             size_t attachment, std::string& bytes);

protected:
    void Run() override;

private:
    const std::shared_ptr<OpenedMailbox> m_mailbox;
    const size_t m_index;
    // Written by Run only; read after finished.
    PreviewResult m_result;
};
