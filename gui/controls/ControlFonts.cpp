#include "gui/controls/ControlFonts.h"

#include <QStringList>

#include <algorithm>

QFont MakeFont(int pixelHeight, const QString& face, int weight) {
    QFont font(face);
    font.setPixelSize(std::max(1, pixelHeight));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
    return font;
}

void InstallFontSubstitutions() {
    QFont::insertSubstitutions("Segoe UI", QStringList{"Noto Sans", "DejaVu Sans"});
}
