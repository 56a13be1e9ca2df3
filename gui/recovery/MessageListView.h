#pragma once

#include <QTableView>

#include "gui/recovery/CMessageListModel.h"

class CMailBodyView;
class QMenu;
class MessageHeaderPane;
class MessageListFilter;
class MessageSourceWindow;
class MessageWindow;
class PreviewController;

// The message list of the recovery page (control id 32786, object name "listCtrlView"): one
// row per message of the opened mailbox, with the paper clip on messages with attachments,
// deleted messages greyed and marked. A click on a column heading sorts by it; the filter
// above the list (MessageListPanel) narrows it.
//
// The preview panes always show the selected message, however the selection moves (clicks,
// any key, sorting, filtering): the preview controller reads it on a worker. With no row
// selected the panes are empty.
//
// A right click (or the menu key) on a row offers Open in Window (also Enter, Ctrl+O or a
// double-click: the message in a window of its own), View Source (also Ctrl+U: its raw bytes),
// Save As... (the message's bytes as an .eml file, read on a worker through the opened
// mailbox), Copy Subject and Copy From.
//
// The rows come from the recovery page's mailbox runs, appended to Model(); Model()->Clear()
// empties it. GUI thread only.
class MessageListView final : public QTableView {
    Q_OBJECT

public:
    explicit MessageListView(QWidget* parent = nullptr);
    ~MessageListView() override;

    // The panes the preview fills; set once, before rows are selected.
    void SetPreviewPanes(MessageHeaderPane* header, CMailBodyView* body);

    // Selects the row of the message at sourceRow (file order), which previews it; rows out of
    // range or filtered out are ignored.
    void ShowMessage(int sourceRow);

    // The rows in file order, and the sorted, filtered view of them that the list shows.
    [[nodiscard]] CMessageListModel* Model() const { return m_model; }
    [[nodiscard]] MessageListFilter* Filter() const { return m_filter; }
    [[nodiscard]] PreviewController* Preview() const { return m_preview; }
    // The file-order row of the selected message, or -1.
    [[nodiscard]] int SelectedSourceRow() const;
    // Scrolls the selected row into view, if one is shown; after a filter change, whose layout
    // change keeps the selection but not the scroll position.
    void ScrollToSelection();

    // The menu for the row at sourceRow; the caller owns it.
    [[nodiscard]] QMenu* MakeRowMenu(int sourceRow);
    // Asks where to save the message at sourceRow and saves it there on a worker; a failure is
    // told in a message box.
    void SaveMessageAs(int sourceRow);
    // Shows the message at sourceRow in a window of its own, or its raw bytes; null when there
    // is no such message (or, for the source, no bytes of its own). The window deletes itself
    // when closed.
    MessageWindow* OpenInWindow(int sourceRow);
    MessageSourceWindow* ViewSource(int sourceRow);
    // Closes the mailbox files the open message windows hold (before a save, which opens each
    // mailbox exclusively).
    void ReleaseWindowFiles();
    // True while a Save As is being written.
    [[nodiscard]] bool IsSaving() const { return m_saving > 0; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Home and End go to the first and the last message, as in mail programs.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    void SetColumnWidths();
    // Asks for the preview of the selected row when it is not the one asked for last.
    void SyncPreview();
    // True when the row at sourceRow is a whole message of the open mailbox.
    [[nodiscard]] bool HasOwnBytes(int sourceRow) const;

    CMessageListModel* m_model;
    MessageListFilter* m_filter;
    PreviewController* m_preview = nullptr;
    int m_previewedRow = -1;
    int m_saving = 0;
    bool m_userSizedColumns = false;
    bool m_settingWidths = false;
};
