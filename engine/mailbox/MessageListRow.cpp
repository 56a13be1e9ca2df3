#include "engine/mailbox/MessageListRow.h"

#include "engine/base/ByteReader.h"
#include "engine/base/DamagedDiskReader.h"
#include "engine/mailbox/MailboxMessages.h"

MessageListRow MessageRowReader::Read(MailboxMessages& messages, size_t index) {
    MessageListRow row;
    row.index = index;
    if (index < messages.Count()) {
        row.span = messages.Spans()[index];
    }
    const FileHandle* file = messages.Message(index, row.inFile);
    if (file == nullptr) {
        row.openFailure = messages.FailureText();
        // A message file that cannot be opened reads as nothing: every text is "Unknown".
        const FileHandle unopened;
        m_summary.Load(unopened, row.inFile, SummaryMode::Light);
    } else {
        CFileReader fileReader(*file);
        DamagedDiskReader reader(fileReader);
        m_summary.Load(reader, row.inFile, SummaryMode::Light);
        row.unreadable = reader.Damage();
    }
    row.headersUnread = m_summary.LoadFailed();
    row.from = m_summary.FromText();
    row.to = m_summary.ToText();
    row.subject = m_summary.SubjectText();
    row.date = m_summary.DateText();
    row.hasAttachments = m_summary.HasAttachments();
    row.deleted = m_summary.Status().Deleted();
    row.damaged = row.span.damaged || !row.unreadable.empty();
    return row;
}
