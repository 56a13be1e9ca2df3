#include "engine/mailbox/MessageListRow.h"

#include "engine/mailbox/MailboxMessages.h"

MessageListRow MessageRowReader::Read(MailboxMessages& messages, size_t index) {
    MessageListRow row;
    row.index = index;
    if (index < messages.Count()) {
        row.span = messages.Spans()[index];
    }
    MessageSpan inFile;
    const FileHandle* file = messages.Message(index, inFile);
    if (file == nullptr) {
        row.openFailure = messages.FailureText();
    }
    // A message file that cannot be opened reads as nothing: every text is "Unknown".
    const FileHandle unreadable;
    m_summary.Load(file != nullptr ? *file : unreadable, inFile, SummaryMode::Light);
    row.headersUnread = m_summary.LoadFailed();
    row.from = m_summary.FromText();
    row.to = m_summary.ToText();
    row.subject = m_summary.SubjectText();
    row.date = m_summary.DateText();
    row.hasAttachments = m_summary.HasAttachments();
    row.deleted = m_summary.Status().Deleted();
    row.damaged = row.span.damaged;
    return row;
}
