#pragma once

#include <QApplication>

#include <memory>

#include "gui/shell/CInstanceGuard.h"

class CMainFrame;

// The application: one copy at a time, the fonts, the main window with the welcome page.
//   MailvaneApp app(argc, argv);
//   if (!app.InitInstance()) return 1;
//   return app.exec();
class MailvaneApp : public QApplication {
    Q_OBJECT

public:
    MailvaneApp(int& argc, char** argv);
    ~MailvaneApp() override;

    // False when the program must end (another copy runs, or the lock cannot be made).
    [[nodiscard]] bool InitInstance();

private:
    // On a platform without a screen nobody could answer a box: the text goes to stderr.
    void Tell(const QString& text, const QString& caption, bool error);

    CInstanceGuard m_guard;
    std::unique_ptr<CMainFrame> m_frame;
};
