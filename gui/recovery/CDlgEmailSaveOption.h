#pragma once

#include <QDialog>
#include <QString>

#include "gui/controls/CWindowMessageTarget.h"

class AppShell;
class GradientButton;
class QGroupBox;
class QLineEdit;

// Asks for the folder below which a save writes. Built with the caller's text that receives
// the folder and run modally: Accepted means the text holds a non-empty folder. OK stays
// disabled until "..." has returned a folder; a cancelled folder browser clears the choice.
//
// Reused by every save of the program (mailboxes of a profile, files found on a drive); it
// changes nothing but the caller's text.
class CDlgEmailSaveOption : public QDialog, public CWindowMessageTarget {
    Q_OBJECT

public:
    enum ControlId : int {
        IDC_OK = 1011,
        IDC_CANCEL = 1012,
        IDC_BROWSE = 1067,
        IDC_PATH = 1068,
        IDC_GROUP = 1070,
    };

    // "..." asks shell for the folder.
    CDlgEmailSaveOption(QString* destinationPath, AppShell& shell, QWidget* parent);

    // WM_APP_CONTROL_CLICK from the three buttons; answers 1.
    intptr_t OnControlClick(int id);

    [[nodiscard]] GradientButton* OkButton() const { return m_ok; }
    [[nodiscard]] QLineEdit* PathEdit() const { return m_path; }

protected:
    intptr_t HandleMessage(int code, uintptr_t wParam, intptr_t lParam) override;

private:
    void ChooseFolder();

    AppShell& m_shell;
    QString* m_destinationPath;
    QGroupBox* m_group = nullptr;
    QLineEdit* m_path = nullptr;
    GradientButton* m_browse = nullptr;
    GradientButton* m_cancel = nullptr;
    GradientButton* m_ok = nullptr;
};
