#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>

#include "engine/platform/DriveLetters.h"
#include "gui/desktop/GuiSettings.h"
#include "gui/find/CFindDlg.h"
#include "gui/shell/CInstanceGuard.h"

namespace {

// The single instance is the session's named mutex: a second holder is told the program runs, and
// the name is free again once every holder is gone.
TEST(WindowsServices, TheNamedMutexAdmitsOneCopyAndIsFreeOnceItsHoldersAreGone) {
    {
        CInstanceGuard first;
        if (first.Acquire() != CInstanceGuard::Result::Acquired) {
            GTEST_SKIP() << "Mailvane runs in this session";
        }
        CInstanceGuard second;
        EXPECT_EQ(second.Acquire(), CInstanceGuard::Result::AlreadyRunning);
    }
    CInstanceGuard third;
    EXPECT_EQ(third.Acquire(), CInstanceGuard::Result::Acquired);
}

// Settings go to an INI file under %APPDATA%\Mailvane; nothing is written to the registry.
TEST(WindowsServices, SettingsLiveInAppDataAndNeverInTheRegistry) {
    const QString key = QStringLiteral("windowsTest/value");
    WriteGuiSetting(key, 42);
    EXPECT_EQ(ReadGuiSetting(key).toInt(), 42);

    const QString ini =
        QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA")) + "/Mailvane/mailvane.ini";
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << ini.toStdString();
    EXPECT_TRUE(file.readAll().contains("[windowsTest]"));
    file.close();
    const QSettings registry(QStringLiteral("HKEY_CURRENT_USER\\Software\\Mailvane"),
                             QSettings::NativeFormat);
    EXPECT_TRUE(registry.allKeys().isEmpty()) << registry.allKeys().join(' ').toStdString();

    QSettings(ini, QSettings::IniFormat).remove(QStringLiteral("windowsTest"));
}

// The search dialog offers the drive letters of the fixed and removable drives, C: among them.
TEST(WindowsServices, TheSearchDialogOffersDriveLetters) {
    const std::vector<std::string> roots = DriveLetterRoots();
    ASSERT_FALSE(roots.empty());
    const std::regex letter("[A-Z]:/");
    for (const std::string& root : roots) {
        EXPECT_TRUE(std::regex_match(root, letter)) << root;
    }
    EXPECT_NE(std::find(roots.begin(), roots.end(), "C:/"), roots.end());
    EXPECT_EQ(CFindDlg::SystemPlaces().driveRoots, roots);
}

}  // namespace
