#include "gui/shell/CAboutDlg.h"

#include <QLabel>
#include <QPushButton>

#include "gui/controls/CTxStaticWnd.h"
#include "gui/controls/CXHyperLink.h"
#include "gui/controls/Pictures.h"

CAboutDlg::CAboutDlg(QWidget* parent, CShellOpen& desktop) : QDialog(parent) {
    setObjectName("aboutDialog");
    setWindowTitle("About");
    setFixedSize(440, 190);

    auto* icon = new QLabel(this);
    icon->setObjectName("aboutIcon");
    icon->setPixmap(QPixmap::fromImage(LoadPicture("app-icon", QSize(64, 64))));
    icon->setGeometry(24, 24, 64, 64);

    m_name = new CTxStaticWnd(this);
    m_name->setObjectName("aboutName");
    m_name->setGeometry(110, 22, 300, 34);
    m_name->SetText("Mailvane");
    m_name->SetTextFont(24, "Segoe UI", 700, QColor(3, 31, 105));

    m_version = new CTxStaticWnd(this);
    m_version->setObjectName("aboutVersion");
    m_version->setGeometry(110, 60, 310, 28);
    m_version->SetText("Brivane Mailvane Version 1.0");
    m_version->SetTextFont(20, "Segoe UI", 400, QColor(21, 21, 21));

    m_copyright = new CTxStaticWnd(this);
    m_copyright->setObjectName("aboutCopyright");
    m_copyright->setGeometry(110, 92, 310, 24);
    m_copyright->SetText("Copyright (C) 2023 Brivane");
    m_copyright->SetTextFont(16, "Segoe UI", 400, QColor(21, 21, 21));

    m_link = new CXHyperLink(this);
    m_link->setObjectName("aboutLink");
    m_link->move(110, 120);
    m_link->SetURL(kProductAddress);
    m_link->SetOpener(&desktop);

    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("aboutOk");
    ok->setDefault(true);
    ok->setGeometry(340, 148, 84, 28);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
