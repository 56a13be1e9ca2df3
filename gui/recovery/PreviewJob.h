#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include "gui/jobs/WorkerJob.h"

class CMessageSummary;
class FileHandle;
struct MessageSpan;
class OpenedMailbox;

// What a preview shows of one message: its body, whether the body is HTML, the names of its
// attachments (one entry each, as the message names them; inline images are the body's), each
// one's place among the message's named parts (what ReadAttachment takes) and decoded size
// (-1 when the message is too long to be read again for it), its copy recipients, the remote
// addresses its HTML refers to (never loaded), and the parsed message for the pictures the
// body refers to.
struct PreviewResult {
    QString body;
    bool isHtml = false;
    QString cc;
    std::vector<std::string> attachmentNames;
    std::vector<size_t> attachmentParts;
    std::vector<int64_t> attachmentSizes;
    QStringList remoteAddresses;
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
    // Messages up to this long are read a second time, whole, for their attachments' sizes.
    static constexpr uint64_t kSizeReadLimit = uint64_t{64} << 20;

    PreviewJob(std::shared_ptr<OpenedMailbox> mailbox, size_t index);
    ~PreviewJob() override;

    // GUI thread, after finished.
    [[nodiscard]] PreviewResult TakeResult() { return std::move(m_result); }

    // The decoded bytes of the named part part of message index (PreviewResult's
    // attachmentParts); false when it cannot be read.
    [[nodiscard]] static bool ReadAttachment(OpenedMailbox& mailbox, size_t index, size_t part,
                                             std::string& bytes);

protected:
    void Run() override;

private:
    void ReadSizes(const FileHandle& file, const MessageSpan& span, const CMessageSummary& summary);

    const std::shared_ptr<OpenedMailbox> m_mailbox;
    const size_t m_index;
    // Written by Run only; read after finished.
    PreviewResult m_result;
};
