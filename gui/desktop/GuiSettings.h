#pragma once

#include <QString>
#include <QVariant>

// What the window remembers between runs (its size, the splitters' positions), in the user's
// settings of the program. GUI thread only.
[[nodiscard]] QVariant ReadGuiSetting(const QString& key);
void WriteGuiSetting(const QString& key, const QVariant& value);
