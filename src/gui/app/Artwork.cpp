#include "gui/app/Artwork.h"

#include <QPixmapCache>
#include <QResource>
#include <algorithm>

namespace {

QString resourcePath(const QString& name, QSize size) {
    return QStringLiteral(":/art/%1@%2x%3.argb").arg(name).arg(size.width()).arg(size.height());
}

// The picture `name` at exactly `size`, rendered at build time to raw
// premultiplied ARGB32 pixels; the image uses the program's own bytes, so
// nothing is decoded or copied. A null image when there is no such picture.
QImage image(const QString& name, QSize size) {
    const QResource resource(resourcePath(name, size));
    const qsizetype bytesPerLine = size.width() * 4;
    if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression ||
        resource.size() != bytesPerLine * size.height())
        return {};
    return QImage(resource.data(), size.width(), size.height(), bytesPerLine,
                  QImage::Format_ARGB32_Premultiplied);
}

// The picture `name` at `size`; a null pixmap when there is no such picture.
QPixmap render(const QString& name, QSize size) {
    const QString key = resourcePath(name, size);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap::fromImage(image(name, size));
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

// Panel names become part of a resource path, so only plain names may reach it.
bool isPlainName(const QString& name) {
    return !name.isEmpty() &&
           std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

} // namespace

namespace Artwork {

QImage splash() {
    return image(QStringLiteral("splash"), {400, 450});
}

QPixmap background() {
    return render(QStringLiteral("background"), {294, 289});
}

QPixmap panelIcon(const QString& panel) {
    if (!isPlainName(panel))
        return {};
    return render(QStringLiteral("panel-") + panel, {33, 33});
}

QPixmap navigationImage(int number) {
    if (number < 1 || number > 15)
        return {};
    return render(QStringLiteral("nav-%1").arg(number, 2, 10, QLatin1Char('0')), {20, 20});
}

QPixmap folder() {
    return render(QStringLiteral("folder"), {16, 16});
}

QIcon windowIcon() {
    QIcon icon;
    for (int side : {16, 32})
        icon.addPixmap(render(QStringLiteral("window-icon"), {side, side}));
    return icon;
}

QCursor windowCursor() {
    return QCursor(render(QStringLiteral("cursor"), {32, 32}), 6, 7);
}

} // namespace Artwork
