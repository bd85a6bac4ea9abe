/*
 * Reads playlists through ListFile's field reader and resolves entries and suffixes with Qt's path
 * classes.
 */
#include "core/text/Playlist.h"

#include "core/text/ListFile.h"

#include <QDir>
#include <QFileInfo>

namespace Playlist {

QStringList entries(const QString& path) {
    ListFile::FieldReader reader(path);
    QStringList entries;
    while (const std::optional<QByteArray> field = reader.next())
        entries.append(QString::fromUtf8(*field));
    return entries;
}

QString entryFile(const QString& entry, const QString& playlist) {
    // absoluteFilePath keeps an absolute entry as it is and joins a relative one to the playlist's
    // folder; cleanPath then folds "." and ".." parts.
    return QDir::cleanPath(QFileInfo(playlist).dir().absoluteFilePath(entry));
}

bool isPlaylist(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    return suffix.compare(QLatin1String("m3u"), Qt::CaseInsensitive) == 0 ||
           suffix.compare(QLatin1String("m3u8"), Qt::CaseInsensitive) == 0;
}

} // namespace Playlist
