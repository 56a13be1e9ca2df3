#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "gui/jobs/WorkerJob.h"

class OpenedMailbox;

// Reads the raw bytes of message index of the opened mailbox for View Source, on a worker
// through the mailbox's own open: at most kShownLimit of them, turned into text there (invalid
// UTF-8 and zero bytes become U+FFFD, CR LF a line break), so that a huge message never holds
// up the GUI. The results once finished.
class MessageSourceJob final : public WorkerJob {
    Q_OBJECT

public:
    static constexpr uint64_t kShownLimit = uint64_t{2} << 20;

    MessageSourceJob(std::shared_ptr<OpenedMailbox> mailbox, size_t index);
    ~MessageSourceJob() override;

    // GUI thread, after finished. Where the message lies in its mailbox file.
    [[nodiscard]] uint64_t Offset() const { return m_offset; }
    [[nodiscard]] uint64_t Length() const { return m_length; }
    // The bytes read, as text; fewer than Length when the message is longer than kShownLimit.
    [[nodiscard]] const QString& Text() const { return m_text; }
    [[nodiscard]] uint64_t BytesShown() const { return m_shown; }
    // Why nothing could be read; empty when the bytes were.
    [[nodiscard]] const QString& Error() const { return m_error; }

    // The text View Source shows for bytes.
    [[nodiscard]] static QString SourceText(const char* bytes, size_t size);

protected:
    void Run() override;

private:
    const std::shared_ptr<OpenedMailbox> m_mailbox;
    const size_t m_index;
    // Written by Run only; read after finished.
    uint64_t m_offset = 0;
    uint64_t m_length = 0;
    uint64_t m_shown = 0;
    QString m_text;
    QString m_error;
};
