#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QToolButton;

// The bar above a message body that says remote content was blocked (object name
// "remoteContentBar"): "Remote content was blocked (N items)", and a Show Addresses button that
// lists the addresses as text, selectable and never loaded or opened. Hidden while there is
// nothing to tell. GUI thread only.
class RemoteContentBar final : public QWidget {
    Q_OBJECT

public:
    explicit RemoteContentBar(QWidget* parent = nullptr);

    // Shows the bar for these addresses, the list folded; hides it for none.
    void SetAddresses(const QStringList& addresses);
    [[nodiscard]] QString Text() const;
    [[nodiscard]] const QStringList& Addresses() const { return m_addresses; }
    [[nodiscard]] bool AddressesShown() const;
    [[nodiscard]] QToolButton* ShowButton() const { return m_show; }

signals:
    // After the bar's height changed (shown, hidden, the list folded or unfolded).
    void heightChanged();

private:
    void SetUnfolded(bool on);

    QStringList m_addresses;
    QLabel* m_text;
    QToolButton* m_show;
    QPlainTextEdit* m_list;
};
