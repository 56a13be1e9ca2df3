#include "gui/shell/HelpWindow.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "gui/desktop/CShellOpen.h"

HelpWindow::HelpWindow(const QString& manualPath, CShellOpen& desktop, QWidget* parent)
    : QDialog(parent), m_browser(new QTextBrowser(this)) {
    setObjectName("helpWindow");
    setWindowTitle("Mailvane Help");
    setAttribute(Qt::WA_DeleteOnClose);
    resize(760, 620);
    m_browser->setObjectName("helpBrowser");
    m_browser->setOpenLinks(true);
    m_browser->setOpenExternalLinks(false);
    m_browser->setSearchPaths({QFileInfo(manualPath).absolutePath()});
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this, &desktop](const QUrl& url) {
        // Links out of the manual go to the desktop; the manual's own sections stay here.
        if (!url.scheme().isEmpty() && url.scheme() != "file") {
            m_browser->setSource(m_browser->source());
            desktop.Open(url.toString());
        }
    });
    m_browser->setSource(QUrl::fromLocalFile(manualPath));
    if (m_browser->toPlainText().isEmpty()) {
        m_browser->setPlainText(
            QStringLiteral("The help manual %1 could not be read.").arg(manualPath));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_browser, 1);
    layout->addWidget(buttons);
}

void HelpWindow::ShowSection(const QString& anchor) {
    if (anchor.isEmpty()) {
        m_browser->moveCursor(QTextCursor::Start);
    } else {
        m_browser->scrollToAnchor(anchor);
    }
}
