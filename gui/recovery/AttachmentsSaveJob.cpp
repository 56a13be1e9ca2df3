#include "gui/recovery/AttachmentsSaveJob.h"

#include <cstdint>
#include <limits>

#include "engine/mailbox/NewNamedFile.h"
#include "engine/mime/CMessageSummary.h"
#include "gui/recovery/OpenedMailbox.h"

AttachmentsSaveJob::AttachmentsSaveJob(AttachmentsSaveRequest request)
    : m_request(std::move(request)) {}

AttachmentsSaveJob::~AttachmentsSaveJob() {
    StopAndJoin();
}

void AttachmentsSaveJob::Run() {
    OutputFolder folder;
    if (!folder.Open(m_request.folder.toStdString())) {
        m_errors << "The folder " + m_request.folder + " cannot be opened.";
        return;
    }
    std::vector<bool> written(m_request.parts.size(), false);
    (void)(m_request.mailbox != nullptr && m_request.mailbox->With([&](MailboxMessages& messages) {
        MessageSpan span;
        const FileHandle* file = messages.Message(m_request.index, span);
        return file != nullptr &&
               CMessageSummary::EachAttachmentContent(
                   *file, span, std::numeric_limits<uint64_t>::max(),
                   [&](size_t part, std::string_view bytes) {
                       for (size_t i = 0; i < m_request.parts.size(); ++i) {
                           if (m_request.parts[i] != part || written[i]) {
                               continue;
                           }
                           written[i] = true;
                           std::string savedAs;
                           std::string reason;
                           if (WriteNewNamedFile(
                                   folder, m_request.names.value(static_cast<int>(i)).toStdString(),
                                   bytes, savedAs, reason)) {
                               m_saved << QString::fromStdString(savedAs);
                           } else {
                               m_errors << QString::fromStdString(reason) + ".";
                           }
                       }
                       return !StopRequested();
                   });
    }));
    for (size_t i = 0; i < written.size(); ++i) {
        if (!written[i]) {
            m_errors << "\"" + m_request.names.value(static_cast<int>(i)) +
                            (StopRequested() ? "\" was not saved: the saving was stopped."
                                             : "\" could not be read from the mailbox.");
        }
    }
}
