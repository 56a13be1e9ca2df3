#pragma once

#include <QDialog>

class CTxStaticWnd;
class CXHyperLink;

// The About box: the program's icon, its name, the version line and a link to its web page.
class CShellOpen;

class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr const char* kProductAddress = "https://www.brivane.com/mailvane/";

    // desktop opens the link; it outlives the dialog.
    CAboutDlg(QWidget* parent, CShellOpen& desktop);

    [[nodiscard]] CTxStaticWnd* NameText() const { return m_name; }
    [[nodiscard]] CTxStaticWnd* VersionText() const { return m_version; }
    [[nodiscard]] CXHyperLink* Link() const { return m_link; }

private:
    CTxStaticWnd* m_name = nullptr;
    CTxStaticWnd* m_version = nullptr;
    CTxStaticWnd* m_copyright = nullptr;
    CXHyperLink* m_link = nullptr;
};
