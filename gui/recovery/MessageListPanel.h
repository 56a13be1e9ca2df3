#pragma once

#include <QTimer>
#include <QWidget>

class MessageListView;
class QComboBox;
class QLabel;
class QLineEdit;

// The message list with the bar above it (object name "messageListPanel"): a filter box that
// narrows the list to the messages whose From, To or Subject hold what is typed (Ctrl+F goes
// there, Esc empties it), the choice of all, only deleted or no deleted messages, and the
// count ("1,204 messages · 37 deleted · 12 shown"). One widget, for the page to place.
//
// GUI thread only.
class MessageListPanel final : public QWidget {
    Q_OBJECT

public:
    // Typing is applied this long after the last key, so that a fast typist on a big list
    // waits for one filtering only.
    static constexpr int kTypingDelayMs = 120;

    explicit MessageListPanel(QWidget* parent = nullptr);

    [[nodiscard]] MessageListView* List() const { return m_list; }
    [[nodiscard]] QLineEdit* FilterEdit() const { return m_filterEdit; }
    [[nodiscard]] QComboBox* DeletedChoice() const { return m_deletedChoice; }
    [[nodiscard]] QString CountText() const;

    // Applies the typed filter now rather than after the typing delay.
    void ApplyFilter();
    // The count line for these numbers.
    [[nodiscard]] static QString CountLine(int messages, int deleted, int shown, bool filtering);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateCount();

    QLineEdit* m_filterEdit;
    QComboBox* m_deletedChoice;
    QLabel* m_count;
    MessageListView* m_list;
    QTimer m_typing;
};
