#include "gui/recovery/MessageSourceWindow.h"

#include <QDir>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "engine/base/NumberText.h"
#include "gui/recovery/MessageSourceJob.h"
#include "gui/recovery/OpenedMailbox.h"

namespace {

QString SizeText(uint64_t bytes) {
    return QString::fromStdString(FormatFileSize(bytes));
}

}  // namespace

MessageSourceWindow::MessageSourceWindow(std::shared_ptr<OpenedMailbox> mailbox, size_t index,
                                         int number, const QString& subject, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_mailboxPath(mailbox != nullptr
                        ? QDir::toNativeSeparators(QString::fromStdString(mailbox->Ref().path))
                        : QString()),
      m_info(new QLabel(this)),
      m_text(new QPlainTextEdit(this)),
      m_job(std::make_unique<MessageSourceJob>(std::move(mailbox), index)) {
    setObjectName("messageSourceWindow");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString("Source of Message %1: %2").arg(number).arg(subject));
    m_info->setObjectName("messageSourceInfo");
    m_info->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_info->setWordWrap(true);
    m_info->setText("Reading the message...");
    m_text->setObjectName("messageSourceText");
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_info);
    layout->addWidget(m_text, 1);
    resize(820, 620);
    connect(m_job.get(), &WorkerJob::finished, this, &MessageSourceWindow::OnRead);
    m_job->Start();
}

MessageSourceWindow::~MessageSourceWindow() = default;

QString MessageSourceWindow::InfoText() const {
    return m_info->text();
}

void MessageSourceWindow::OnRead() {
    // Queued from the worker's last signal: the worker has nothing left to do but return.
    const std::unique_ptr<MessageSourceJob> job = std::move(m_job);
    if (!job->Error().isEmpty()) {
        m_info->setText("The message could not be read: " + job->Error() + ".");
        return;
    }
    QString info = QString("Offset %1, length %2 bytes (%3) in %4")
                       .arg(job->Offset())
                       .arg(job->Length())
                       .arg(SizeText(job->Length()), m_mailboxPath);
    if (job->BytesShown() < job->Length()) {
        info += QString(
                    "\nOnly the first %1 of %2 are shown here; Save As... keeps the whole "
                    "message.")
                    .arg(SizeText(job->BytesShown()), SizeText(job->Length()));
    }
    m_info->setText(info);
    m_text->setPlainText(job->Text());
}
