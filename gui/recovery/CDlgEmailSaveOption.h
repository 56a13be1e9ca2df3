#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/mailbox/MailboxRef.h"
#include "engine/mailbox/SaveWalk.h"

class AppShell;
class GradientButton;
class QGroupBox;
class QLabel;
class QLineEdit;
class QCheckBox;
class QRadioButton;

// What the save option dialog summarises and offers, handed in by the save command.
struct SaveOptionInput {
    // The ticked mailboxes; empty for a save of other files (found on a drive).
    std::vector<MailboxRef> mailboxes;
    // The message count of each mailbox listed so far, by mailbox file path.
    std::map<std::string, uint64_t> listedCounts;
    // Offers one mbox file per mailbox beside one .eml file per message.
    bool offerFormats = false;
    // The ticked folders whose mailbox is gone: the summary counts those whose messages are
    // rebuilt from the search database.
    std::vector<IndexOnlyMailboxRef> indexOnly = {};
};

// Asks for the folder below which a save writes, and how. Built with the caller's text that
// receives the folder and run modally: Accepted means the text holds a usable folder. The path
// may be typed or chosen with Browse; below it, the reason the folder cannot take the save
// (CheckSaveDestination's words, as the command line says them) and a summary: the mailboxes,
// their messages when all were listed (else their size), and the free space at the folder,
// all following the path as it changes. OK is enabled only while the folder is usable; Return
// presses it.
//
// Reused by every save of the program (mailboxes of a profile, files found on a drive); it
// changes nothing but the caller's text.
class CDlgEmailSaveOption : public QDialog {
    Q_OBJECT

public:
    // Browse asks shell for the folder.
    CDlgEmailSaveOption(QString* destinationPath, AppShell& shell, QWidget* parent,
                        SaveOptionInput input = {});

    // OK: checks the folder again and, while it is usable, hands it over and accepts.
    void OnOk();

    [[nodiscard]] SaveFormat Format() const;
    // Whether the messages the ticked mailboxes lost are to be rebuilt from Thunderbird's
    // search database as well (offered when one of them has one; on by default).
    [[nodiscard]] bool WithRebuilt() const;
    [[nodiscard]] QCheckBox* RebuiltChoice() const { return m_rebuilt; }
    [[nodiscard]] GradientButton* OkButton() const { return m_ok; }
    [[nodiscard]] QLineEdit* PathEdit() const { return m_path; }
    // The summary as shown ("3 mailboxes · 1,234 messages · 12 MB", then the free space).
    [[nodiscard]] QString SummaryText() const;
    // Why OK is disabled, in words; empty while the folder is usable.
    [[nodiscard]] QString ProblemText() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ChooseFolder();
    void Refresh();

    AppShell& m_shell;
    QString* m_destinationPath;
    SaveOptionInput m_input;
    QGroupBox* m_group = nullptr;
    QLineEdit* m_path = nullptr;
    QLabel* m_problem = nullptr;
    QGroupBox* m_formatGroup = nullptr;
    QRadioButton* m_eml = nullptr;
    QRadioButton* m_mbox = nullptr;
    QCheckBox* m_rebuilt = nullptr;
    QLabel* m_summary = nullptr;
    GradientButton* m_browse = nullptr;
    GradientButton* m_cancel = nullptr;
    GradientButton* m_ok = nullptr;
};
