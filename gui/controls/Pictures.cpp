#include "gui/controls/Pictures.h"

#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <QWidget>

// The resource file sits in the static GUI library; naming its initialiser here pulls it into
// every program that shows a picture.
static void InitPictureResources() {
    Q_INIT_RESOURCE(mailvane);
}

namespace {

QImage Render(const QString& name, QSize size) {
    static const bool initialised = [] {
        InitPictureResources();
        return true;
    }();
    (void)initialised;
    QSvgRenderer renderer(QStringLiteral(":/pictures/%1.svg").arg(name));
    if (!renderer.isValid()) {
        return {};
    }
    if (!size.isValid()) {
        size = renderer.defaultSize();
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return image;
}

}  // namespace

QImage LoadPicture(const QString& name, QSize size) {
    // Pictures are asked for at every paint; render each one once per size.
    static QHash<QString, QImage> cache;
    const QString key = QStringLiteral("%1@%2x%3").arg(name).arg(size.width()).arg(size.height());
    auto found = cache.constFind(key);
    if (found != cache.constEnd()) {
        return *found;
    }
    QImage image = Render(name, size);
    cache.insert(key, image);
    return image;
}

QImage LoadPicture(const QString& name) {
    return LoadPicture(name, QSize());
}

QImage LoadPicture(int id) {
    return LoadPicture(QString::number(id));
}

void PaintPageBackground(QWidget& widget) {
    const QImage background = LoadPicture(138);
    QPainter painter(&widget);
    painter.fillRect(widget.rect(), Qt::white);
    if (!background.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(widget.rect(), background);
    }
}
