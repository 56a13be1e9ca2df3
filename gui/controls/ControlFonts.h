#pragma once

#include <QFont>
#include <QString>

// Fonts of the controls and pages: a face name, a height in pixels and a weight on the
// 100..900 scale (400 normal, 700 bold), as the pages give them.
QFont MakeFont(int pixelHeight, const QString& face, int weight);
inline QFont MakeFont(int pixelHeight, int weight) {
    return MakeFont(pixelHeight, "Segoe UI", weight);
}

// "Segoe UI" stays the family name everywhere; this maps it to an installed sans. Call once,
// after the QApplication exists and before the first window is built.
void InstallFontSubstitutions();
