#pragma once

#include <QWidget>

#include <memory>

class MessageSourceJob;
class OpenedMailbox;
class QLabel;
class QPlainTextEdit;

// View Source (object name "messageSourceWindow"): a message's raw bytes, read-only, in a
// monospace font, in a window of its own that does not block the program. The line above the
// text says where the message lies in its mailbox file (offset and length in bytes) and, for a
// message longer than MessageSourceJob::kShownLimit, how much of it is shown. The bytes are read
// on a worker (MessageSourceJob); the window says so meanwhile.
//
// GUI thread only. Deletes itself when closed; the mailbox stays open while it reads.
class MessageSourceWindow final : public QWidget {
    Q_OBJECT

public:
    // Shows message index (numbered number in the list) of mailbox, titled after subject.
    MessageSourceWindow(std::shared_ptr<OpenedMailbox> mailbox, size_t index, int number,
                        const QString& subject, QWidget* parent = nullptr);
    ~MessageSourceWindow() override;

    [[nodiscard]] bool IsReading() const { return m_job != nullptr; }
    [[nodiscard]] QString InfoText() const;
    [[nodiscard]] QPlainTextEdit* TextView() const { return m_text; }

private:
    void OnRead();

    QString m_mailboxPath;
    QLabel* m_info;
    QPlainTextEdit* m_text;
    std::unique_ptr<MessageSourceJob> m_job;
};
