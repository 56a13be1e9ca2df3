#include "gui/desktop/GuiSettings.h"

#include <QSettings>

namespace {

const char kOrganisation[] = "Mailvane";
const char kApplication[] = "mailvane";

}  // namespace

QVariant ReadGuiSetting(const QString& key) {
    return QSettings(kOrganisation, kApplication).value(key);
}

void WriteGuiSetting(const QString& key, const QVariant& value) {
    QSettings(kOrganisation, kApplication).setValue(key, value);
}
