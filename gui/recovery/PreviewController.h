#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

#include "gui/recovery/CMessageListModel.h"

class CMailBodyView;
class MessageHeaderPane;
class OpenedMailbox;
class PreviewJob;
struct PreviewResult;
class QLabel;

// Keeps the preview panes in step with the selected message without ever blocking the GUI:
// each Show asks for one message of the opened mailbox, which a PreviewJob reads and decodes on
// a worker. One job
// runs at a time; a request made while it runs replaces any waiting one, and the running
// job's result is dropped when a newer request waits, so that fast key presses end on the
// last selected row and every press is still handled at once. A small busy mark appears in
// the body pane only when a preview takes longer than kBusyDelayMs.
//
// GUI thread only. The panes are the caller's and outlive the controller.
class PreviewController final : public QObject {
    Q_OBJECT

public:
    static constexpr int kBusyDelayMs = 300;

    PreviewController(MessageHeaderPane* header, CMailBodyView* body, QObject* parent = nullptr);
    ~PreviewController() override;

    // The mailbox the rows come from; null when none is open. Clears the panes.
    void SetMailbox(std::shared_ptr<OpenedMailbox> mailbox);
    [[nodiscard]] const std::shared_ptr<OpenedMailbox>& Mailbox() const { return m_mailbox; }
    // Previews the message of row (sourceRow is its place in file order); an index-only row
    // shows its header and note at once, reading nothing.
    void Show(const MessageRow& row, int sourceRow);
    // Drops every request and empties both panes.
    void Clear();

    // True while a preview is being read or waits to be.
    [[nodiscard]] bool IsBusy() const;
    // The file-order row the panes show, or -1.
    [[nodiscard]] int ShownRow() const { return m_shownRow; }
    [[nodiscard]] QLabel* BusyMark() const { return m_busyMark; }

signals:
    // After the panes were filled for sourceRow.
    void shown(int sourceRow);

private:
    struct Request {
        MessageRow row;
        int sourceRow = -1;
    };

    void StartNext();
    void OnFinished();
    void ShowHeader(const MessageRow& row, const PreviewResult& preview);
    void ShowBusyMark(bool on);

    MessageHeaderPane* m_header;
    CMailBodyView* m_body;
    std::shared_ptr<OpenedMailbox> m_mailbox;
    std::unique_ptr<PreviewJob> m_job;
    std::optional<Request> m_running;
    std::optional<Request> m_waiting;
    int m_shownRow = -1;
    QTimer m_busyDelay;
    QLabel* m_busyMark;
};
