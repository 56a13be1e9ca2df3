#include "gui/recovery/MessageSaveJob.h"

#include <QSaveFile>

#include <algorithm>
#include <vector>

#include "engine/platform/FileIo.h"
#include "gui/recovery/OpenedMailbox.h"

MessageSaveJob::MessageSaveJob(std::shared_ptr<OpenedMailbox> mailbox, size_t index, QString path)
    : m_mailbox(std::move(mailbox)), m_index(index), m_path(std::move(path)) {}

MessageSaveJob::~MessageSaveJob() {
    StopAndJoin();
}

void MessageSaveJob::Run() {
    QSaveFile out(m_path);
    if (!out.open(QIODevice::WriteOnly)) {
        m_error = out.errorString();
        return;
    }
    // A message rebuilt from the search database is saved as rebuilt, marked so.
    if (const std::optional<std::string> rebuilt = m_mailbox->RebuiltBytes(m_index)) {
        if (out.write(rebuilt->data(), static_cast<qint64>(rebuilt->size())) !=
                static_cast<qint64>(rebuilt->size()) ||
            !out.commit()) {
            m_error = out.errorString();
        }
        return;
    }
    m_error = m_mailbox->With([this, &out](MailboxMessages& messages) -> QString {
        MessageSpan span;
        const FileHandle* file = messages.Message(m_index, span);
        if (file == nullptr) {
            return QString::fromStdString(messages.FailureText());
        }
        std::vector<char> buffer(1 << 20);
        for (uint64_t done = 0; done < span.length;) {
            if (StopRequested()) {
                return QStringLiteral("stopped");
            }
            const size_t want =
                static_cast<size_t>(std::min<uint64_t>(buffer.size(), span.length - done));
            const int64_t got = ReadFileAt(*file, span.offset + done, buffer.data(), want);
            if (got <= 0) {
                return QStringLiteral("the mailbox could not be read");
            }
            if (out.write(buffer.data(), got) != got) {
                return out.errorString();
            }
            done += static_cast<uint64_t>(got);
        }
        return {};
    });
    if (m_error.isEmpty() && !out.commit()) {
        m_error = out.errorString();
    }
}
