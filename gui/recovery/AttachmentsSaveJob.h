#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "gui/jobs/WorkerJob.h"

class OpenedMailbox;

// What Save All writes: the listed attachments of message index of the opened mailbox (their
// places among the message's named parts and their names) into folder.
struct AttachmentsSaveRequest {
    std::shared_ptr<OpenedMailbox> mailbox;
    size_t index = 0;
    std::vector<size_t> parts;
    QStringList names;
    QString folder;
};

// Writes every attachment of the request, decoded, as a new file in its folder, from one read
// of the message: names made safe and numbered when taken, nothing ever replaced
// (WriteNewNamedFile). Runs on a worker through the mailbox's own open; the results once
// finished. A stop request ends it between files.
class AttachmentsSaveJob final : public WorkerJob {
    Q_OBJECT

public:
    explicit AttachmentsSaveJob(AttachmentsSaveRequest request);
    ~AttachmentsSaveJob() override;

    // GUI thread, after finished: the file names written, in list order, and what went wrong
    // (one sentence each; empty when every attachment was written).
    [[nodiscard]] const QStringList& Saved() const { return m_saved; }
    [[nodiscard]] const QStringList& Errors() const { return m_errors; }
    [[nodiscard]] const QString& Folder() const { return m_request.folder; }

protected:
    void Run() override;

private:
    const AttachmentsSaveRequest m_request;
    // Written by Run only; read after finished.
    QStringList m_saved;
    QStringList m_errors;
};
