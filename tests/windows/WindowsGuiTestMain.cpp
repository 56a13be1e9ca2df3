#include <gtest/gtest.h>

#include <QDir>

#include "gui/app/MailvaneApp.h"
#include "gui/desktop/CFileDialogs.h"
#include "gui/desktop/CMessageBox.h"

namespace {

// The offscreen platform draws text with FreeType from one folder: the system's fonts, else (under
// wine, whose C:\windows\Fonts is empty) the host's DejaVu fonts through drive Z:.
void PointAtFonts() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR")) {
        return;
    }
    const QString windows = QDir::fromNativeSeparators(qEnvironmentVariable("WINDIR")) + "/Fonts";
    for (const QString& folder : {windows, QStringLiteral("Z:/usr/share/fonts/truetype/dejavu")}) {
        if (!QDir(folder).entryList({"*.ttf", "*.TTF"}, QDir::Files).isEmpty()) {
            qputenv("QT_QPA_FONTDIR", QFile::encodeName(folder));
            return;
        }
    }
}

}  // namespace

// The program's own application object, on the offscreen platform; no test may block on a box or
// a dialog or start a program of the desktop: the seams answer instead.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    PointAtFonts();
    MailvaneApp app(argc, argv);
    CMessageBox::SetTestMode(true);
    CFileDialogs::SetTestMode(true);
    return RUN_ALL_TESTS();
}
