#include "gui/app/Artwork.h"

#include <QPixmapCache>
#include <algorithm>

namespace {

// The resource of the picture `name` at exactly `size`, rendered at build time.
QString resource(const QString& name, QSize size) {
    return QStringLiteral(":/art/%1@%2x%3.png").arg(name).arg(size.width()).arg(size.height());
}

// The picture `name` at `size`; a null pixmap when there is no such picture.
QPixmap render(const QString& name, QSize size) {
    const QString path = resource(name, size);
    QPixmap pixmap;
    if (!QPixmapCache::find(path, &pixmap) && pixmap.load(path))
        QPixmapCache::insert(path, pixmap);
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
    return QImage(resource(QStringLiteral("splash"), {400, 450}));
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
