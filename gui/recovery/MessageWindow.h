#pragma once

#include <QWidget>

#include <memory>

#include "gui/recovery/CMessageListModel.h"

class CMailBodyView;
class MessageHeaderPane;
class OpenedMailbox;
class PreviewController;

// Open in Window (object name "messageWindow"): one message in a window of its own that does not
// block the program, shown with the preview's own panes (header with attachments, body with its
// remote-content bar) and read on a worker by a preview controller of its own.
//
// GUI thread only. Deletes itself when closed; the mailbox stays open while it is shown.
class MessageWindow final : public QWidget {
    Q_OBJECT

public:
    MessageWindow(std::shared_ptr<OpenedMailbox> mailbox, const MessageRow& row, int sourceRow,
                  QWidget* parent = nullptr);
    ~MessageWindow() override;

    [[nodiscard]] MessageHeaderPane* Header() const { return m_header; }
    [[nodiscard]] CMailBodyView* Body() const { return m_body; }
    [[nodiscard]] PreviewController* Preview() const { return m_preview; }
    // Closes the mailbox file the window reads (a save takes it exclusively); the window's next
    // read opens it again.
    void ReleaseFile();

private:
    MessageHeaderPane* m_header;
    CMailBodyView* m_body;
    PreviewController* m_preview;
};
