/*
 * Renders the application's pictures from SVG resources at fixed pixel sizes and hands them out as
 * pixmaps, an icon or a cursor. Each public function picks a resource name and a size and goes
 * through render. render looks in QPixmapCache first under a key made of the name and the size, so
 * one picture drawn at two sizes, like the window icon, is cached twice.
 */
#include "app/Artwork.h"

#include <QFile>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <algorithm>

namespace {

// Renders :/art/<name>.svg at exactly `size`; a null pixmap when there is no such picture.
QPixmap render(const QString& name, QSize size) {
    const QString key =
        QStringLiteral("art:%1@%2x%3").arg(name).arg(size.width()).arg(size.height());
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    const QString path = QStringLiteral(":/art/%1.svg").arg(name);
    // A missing or invalid picture returns a null pixmap and is never cached, so the check is
    // repeated on every call.
    if (!QFile::exists(path))
        return {};
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    pixmap = QPixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

// Panel names become part of a resource path, so only plain names may reach it.
bool isPlainName(const QString& name) {
    // Only letters and digits pass, so a name such as "../x" or "a/b" yields a null pixmap instead
    // of reaching another resource path.
    return !name.isEmpty() &&
           std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

} // namespace

namespace Artwork {

QPixmap splash() {
    return render(QStringLiteral("splash"), {400, 450});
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
    // The number is zero-padded to two digits: 7 renders :/art/nav-07.svg, while 0 and 16 give a
    // null pixmap.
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
