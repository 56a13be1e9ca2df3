#pragma once

#include <QImage>
#include <QString>

class QWidget;

// The program's pictures, drawn from the SVG sources compiled into the resource file. Each
// numbered picture keeps the size of the bitmap it stands for (150: 1024 x 100 banner, 138:
// 829 x 579 page background, 159/160: 12 x 12 tick box, 152: 52 x 13 strip of four 13 x 13
// state images, 130/131: 16 x 16 drives, 166: 700 x 100 search banner, 173/174/180/141:
// 72 x 75 banner buttons, 184: welcome picture). Transparent where nothing is drawn.
// A missing picture yields a null image, which the callers draw as nothing.
QImage LoadPicture(int id);
// Pictures without a number: "paperclip" (16 x 16), "app-icon" (256 x 256).
QImage LoadPicture(const QString& name);
// The same picture rendered at another size (icons, scaled backgrounds).
QImage LoadPicture(const QString& name, QSize size);

// Paints the page background (picture 138 stretched over the whole widget, on white) from a
// paintEvent of widget.
void PaintPageBackground(QWidget& widget);
