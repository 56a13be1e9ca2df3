#include "gui/desktop/GuiSettings.h"

#include <QSettings>

namespace {

const char kOrganisation[] = "Mailvane";
const char kApplication[] = "mailvane";

#ifdef Q_OS_WIN
// A file under %APPDATA%\Mailvane, never the registry: it goes with the user's profile and
// leaves nothing behind once deleted.
QSettings Store() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, kOrganisation, kApplication);
}
#else
QSettings Store() {
    return QSettings(kOrganisation, kApplication);
}
#endif

}  // namespace

QVariant ReadGuiSetting(const QString& key) {
    return Store().value(key);
}

void WriteGuiSetting(const QString& key, const QVariant& value) {
    Store().setValue(key, value);
}
