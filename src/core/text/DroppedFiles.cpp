/*
 * Collects the local paths of a drop's URLs in order, skipping non-local URLs and empty paths.
 */
#include "core/text/DroppedFiles.h"

#include <QMimeData>
#include <QUrl>

QStringList droppedFiles(const QMimeData& data) {
    QStringList paths;
    for (const QUrl& url : data.urls())
        if (const QString path = url.toLocalFile(); url.isLocalFile() && !path.isEmpty())
            paths << path;
    return paths;
}
