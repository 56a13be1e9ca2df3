#include "gui/recovery/MessageWindow.h"

#include <QListWidget>
#include <QVBoxLayout>

#include "gui/recovery/CMailBodyView.h"
#include "gui/recovery/MessageHeaderPane.h"
#include "gui/recovery/OpenedMailbox.h"
#include "gui/recovery/PreviewController.h"

MessageWindow::MessageWindow(std::shared_ptr<OpenedMailbox> mailbox, const MessageRow& row,
                             int sourceRow, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_header(new MessageHeaderPane(this)),
      m_body(new CMailBodyView(this)),
      m_preview(new PreviewController(m_header, m_body, this)) {
    setObjectName("messageWindow");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(row.subject.trimmed().isEmpty() ? QString("(no subject)") : row.subject);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_body, 1);
    // The header is as tall as what it shows; the body takes the rest.
    auto fitHeader = [this] { m_header->setFixedHeight(m_header->PreferredHeight()); };
    connect(m_header, &MessageHeaderPane::heightChanged, this, fitHeader);
    fitHeader();
    setTabOrder(m_body, m_header->AttachmentList());
    resize(860, 640);
    m_preview->SetMailbox(std::move(mailbox));
    m_preview->Show(row, sourceRow);
}

MessageWindow::~MessageWindow() = default;

void MessageWindow::ReleaseFile() {
    if (const std::shared_ptr<OpenedMailbox>& mailbox = m_preview->Mailbox()) {
        mailbox->With([](MailboxMessages& messages) { messages.ReleaseFile(); });
    }
}
