#include "gui/app/MailvaneApp.h"

#include <QScreen>
#include <QSettings>
#include <QStyle>

#include <cstdio>

#include "gui/app/CMainFrame.h"
#include "gui/app/MainView.h"
#include "gui/app/RegisterPages.h"
#include "gui/controls/ControlFonts.h"
#include "gui/controls/Pictures.h"
#include "gui/desktop/CMessageBox.h"

MailvaneApp::MailvaneApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationDisplayName("Brivane Mailvane");
    setDesktopFileName("mailvane");
}

MailvaneApp::~MailvaneApp() = default;

void MailvaneApp::Tell(const QString& text, const QString& caption, bool error) {
    const QString platform = platformName();
    if (platform == "offscreen" || platform == "minimal") {
        std::fprintf(stderr, "%s: %s\n", qPrintable(caption), qPrintable(text));
        return;
    }
    if (error) {
        CMessageBox::Show(nullptr, text, caption, QMessageBox::Critical, QMessageBox::Ok);
    } else {
        CMessageBox::Show(nullptr, text, caption, QMessageBox::Information, QMessageBox::Ok);
    }
}

bool MailvaneApp::InitInstance() {
    switch (m_guard.Acquire()) {
        case CInstanceGuard::Result::Acquired:
            break;
        case CInstanceGuard::Result::AlreadyRunning:
            Tell("Application is already running.", "Mailvane", false);
            return false;
        case CInstanceGuard::Result::Failed:
            Tell("Application failed to run.", "Error", true);
            return false;
    }

    InstallFontSubstitutions();
    setWindowIcon(QIcon(QPixmap::fromImage(LoadPicture("app-icon"))));

    // The framework's standard settings: loaded, never used and never written.
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                             "Local AppWizard-Generated Applications", "vantor");
    for (int i = 1; i <= 4; ++i) {
        (void)settings.value(QStringLiteral("Recent File List/File%1").arg(i));
    }

    m_frame = std::make_unique<CMainFrame>(ProgramParts());
    if (const QScreen* screen = primaryScreen(); screen != nullptr && !m_frame->RestoreGeometry()) {
        m_frame->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, m_frame->size(),
                                                 screen->availableGeometry()));
    }
    m_frame->show();
    m_frame->View()->ShowFirstPage();
    return true;
}
