#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "gui/controls/ControlFonts.h"
#include "gui/desktop/CFileDialogs.h"
#include "gui/desktop/CMessageBox.h"

// GUI tests run on the offscreen platform unless the caller chose another. No test may block on
// a modal box or dialog, or start a program of the desktop: the seams answer instead.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // What the window remembers goes to a folder of this test program's own, so tests running
    // side by side never read or clear each other's settings, and every run starts without it.
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    const QTemporaryDir settings;
    if (!settings.isValid()) {
        return 1;
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    QSettings("Mailvane", "mailvane").clear();
    InstallFontSubstitutions();
    CMessageBox::SetTestMode(true);
    CFileDialogs::SetTestMode(true);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
