#pragma once

#include <QDialog>

class CShellOpen;
class QTextBrowser;

// The help manual in a window of the program (object name "helpWindow"), for a desktop that
// has no handler for HTML files. Modeless; it loads only the manual and the files beside it,
// and opens web links with the desktop's handler. GUI thread only.
class HelpWindow final : public QDialog {
    Q_OBJECT

public:
    // desktop opens the web links; it outlives the window.
    HelpWindow(const QString& manualPath, CShellOpen& desktop, QWidget* parent);

    // Scrolls to the section with that anchor (an empty one shows the top).
    void ShowSection(const QString& anchor);
    [[nodiscard]] QTextBrowser* Browser() const { return m_browser; }

private:
    QTextBrowser* m_browser;
};
