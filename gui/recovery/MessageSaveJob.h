#pragma once

#include <QString>

#include <memory>

#include "gui/jobs/WorkerJob.h"

class OpenedMailbox;

// Writes message index of the opened mailbox, byte for byte as the engine reads its span, to
// path (replaced whole, or left as it was on failure). Runs on a worker through the mailbox's
// own open; Error once finished. A stop request leaves path as it was.
class MessageSaveJob final : public WorkerJob {
    Q_OBJECT

public:
    MessageSaveJob(std::shared_ptr<OpenedMailbox> mailbox, size_t index, QString path);
    ~MessageSaveJob() override;

    // GUI thread, after finished: why the message was not saved; empty when it was.
    [[nodiscard]] QString Error() const { return m_error; }
    [[nodiscard]] const QString& Path() const { return m_path; }

protected:
    void Run() override;

private:
    const std::shared_ptr<OpenedMailbox> m_mailbox;
    const size_t m_index;
    const QString m_path;
    // Written by Run only; read after finished.
    QString m_error;
};
