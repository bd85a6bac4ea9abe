#pragma once

#include <QString>
#include <QStringList>

// Playlists as players read them: the entries are the fields of a list file,
// and an entry that is not an absolute path starts from the list's folder.
namespace Playlist {

// The entries of the playlist `path`, in order. Throws a ComponentError
// naming the file when it cannot be read.
QStringList entries(const QString& path);

// The file `entry` of the playlist `playlist` names.
QString entryFile(const QString& entry, const QString& playlist);

// Whether `path` names a playlist by its suffix (.m3u or .m3u8).
bool isPlaylist(const QString& path);

} // namespace Playlist
