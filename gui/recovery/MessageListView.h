#pragma once

#include <QTableView>

#include <functional>
#include <memory>
#include <string>

#include "gui/controls/CWindowMessageTarget.h"
#include "gui/recovery/CMessageListModel.h"

class CMailBodyView;
class MailboxSplitter;
class MessageHeaderPane;

// The message list of the recovery page (control id 32786, object name "listCtrlView"): one
// row per message of the opened mailbox, with the paper clip on messages with attachments.
// A click on a row, or Up / Down / another key on the selection, previews that message: the
// preview dialog runs a PreviewJob that parses it; then the header and body panes show it.
//
// Messages: WM_APP_CLEAR_LIST deletes every row. The rows come from the recovery page's
// mailbox runs, appended to Model().
class MessageListView final : public QTableView, public CWindowMessageTarget {
    Q_OBJECT

public:
    static constexpr int kControlId = 32786;

    explicit MessageListView(QWidget* parent = nullptr);
    ~MessageListView() override;

    // The panes a preview fills, and what lays them out again for a message with or without
    // attachments.
    void SetPreviewPanes(MessageHeaderPane* header, CMailBodyView* body,
                         std::function<void(bool hasAttachments)> relayout);

    // Previews the row (on the GUI thread); rows out of range are ignored.
    void ShowMessage(int row);

    [[nodiscard]] CMessageListModel* Model() const { return m_model; }

protected:
    intptr_t HandleMessage(int code, uintptr_t wParam, intptr_t lParam) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetColumnWidths();

    CMessageListModel* m_model;
    MessageHeaderPane* m_header = nullptr;
    CMailBodyView* m_body = nullptr;
    std::function<void(bool)> m_relayout;
};
