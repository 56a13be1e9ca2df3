#include "gui/recovery/MessageSourceJob.h"

#include <algorithm>
#include <new>
#include <string>

#include "engine/platform/FileIo.h"
#include "gui/recovery/OpenedMailbox.h"

MessageSourceJob::MessageSourceJob(std::shared_ptr<OpenedMailbox> mailbox, size_t index)
    : m_mailbox(std::move(mailbox)), m_index(index) {}

MessageSourceJob::~MessageSourceJob() {
    StopAndJoin();
}

QString MessageSourceJob::SourceText(const char* bytes, size_t size) {
    QString text = QString::fromUtf8(bytes, static_cast<qsizetype>(size));
    text.replace(QChar(0), QChar(QChar::ReplacementCharacter));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

void MessageSourceJob::Run() {
    if (m_mailbox == nullptr) {
        m_error = "no mailbox is open";
        return;
    }
    std::string bytes;
    m_error = m_mailbox->With([this, &bytes](MailboxMessages& messages) -> QString {
        MessageSpan span;
        const FileHandle* file = messages.Message(m_index, span);
        if (file == nullptr) {
            return QString::fromStdString(messages.FailureText());
        }
        m_offset = span.offset;
        m_length = span.length;
        const auto want = static_cast<size_t>(std::min(span.length, kShownLimit));
        bytes.resize(want);
        size_t got = 0;
        while (got < want && !StopRequested()) {
            const int64_t n = ReadFileAt(*file, span.offset + got, bytes.data() + got, want - got);
            if (n <= 0) {
                break;
            }
            got += static_cast<size_t>(n);
        }
        if (got < want && !StopRequested()) {
            return QStringLiteral("the mailbox could not be read");
        }
        bytes.resize(got);
        return {};
    });
    if (m_error.isEmpty()) {
        m_shown = bytes.size();
        m_text = SourceText(bytes.data(), bytes.size());
    }
}
