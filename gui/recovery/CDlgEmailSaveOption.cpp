#include "gui/recovery/CDlgEmailSaveOption.h"

#include <QGroupBox>
#include <QLineEdit>

#include "gui/controls/ControlFonts.h"
#include "gui/controls/DialogUnits.h"
#include "gui/controls/GradientButton.h"
#include "gui/controls/WindowMessages.h"
#include "gui/shell/AppShell.h"

CDlgEmailSaveOption::CDlgEmailSaveOption(QString* destinationPath, AppShell& shell, QWidget* parent)
    : QDialog(parent),
      CWindowMessageTarget(this),
      m_shell(shell),
      m_destinationPath(destinationPath) {
    setObjectName("saveOptionDialog");
    setWindowTitle("Saving Option");
    setFixedSize(DialogRect(0, 0, 333, 102).size());
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    setPalette(white);

    m_group = new QGroupBox("Select path to save recovered emails", this);
    m_group->setObjectName("saveOptionGroup");
    m_group->setGeometry(DialogRect(7, 13, 317, 44));
    QFont groupFont = font();
    groupFont.setPixelSize(22);
    groupFont.setWeight(QFont::Normal);
    groupFont.setFamily("Segoe UI");
    m_group->setFont(groupFont);

    m_path = new QLineEdit(this);
    m_path->setObjectName("saveOptionPath");
    m_path->setReadOnly(true);
    m_path->setGeometry(DialogRect(14, 30, 261, 16));

    m_browse = new GradientButton(this, IDC_BROWSE);
    m_browse->setObjectName("saveOptionBrowse");
    m_browse->setGeometry(DialogRect(281, 28, 39, 20));
    m_cancel = new GradientButton(this, IDC_CANCEL);
    m_cancel->setObjectName("saveOptionCancel");
    m_cancel->setGeometry(DialogRect(189, 73, 66, 22));
    m_ok = new GradientButton(this, IDC_OK);
    m_ok->setObjectName("saveOptionOk");
    m_ok->setGeometry(DialogRect(260, 73, 66, 22));

    m_ok->SetText("OK");
    m_cancel->SetText("Cancel");
    m_browse->SetText("...");
    for (GradientButton* button : {m_ok, m_cancel, m_browse}) {
        button->SetFont(18, "Segoe UI", 400);
    }
    m_ok->Enable(false);
}

intptr_t CDlgEmailSaveOption::HandleMessage(int code, uintptr_t wParam, intptr_t) {
    if (code != WM_APP_CONTROL_CLICK) {
        return 0;
    }
    return OnControlClick(static_cast<int>(wParam));
}

intptr_t CDlgEmailSaveOption::OnControlClick(int id) {
    switch (id) {
        case IDC_OK:
            // The button is disabled without a folder; the check keeps the promise anyway.
            if (!m_path->text().isEmpty()) {
                accept();
            }
            break;
        case IDC_CANCEL:
            reject();
            break;
        case IDC_BROWSE:
            ChooseFolder();
            break;
        default:
            break;
    }
    return 1;
}

void CDlgEmailSaveOption::ChooseFolder() {
    const QString path = m_shell.BrowseForDestination();
    m_path->setText(path);
    if (m_destinationPath != nullptr) {
        *m_destinationPath = path;
    }
    m_ok->Enable(!path.isEmpty());
}
