/*
 * Classifies a path with one lstat, and a stat only when the path is a symbolic link, into a
 * FileStatus holding its kind, its size for a regular file and whether it was a link.
 * requireRegularFile turns any kind but Regular into a ComponentError with a plain reason, and
 * openRegularFile runs that check before opening read-only. A caller that already holds a
 * FileStatus passes it to the two-argument overload, so the path is not looked at again.
 */
#include "core/RegularFile.h"

#include "core/ComponentError.h"

#include <QFile>
#include <cerrno>
#include <sys/stat.h>

namespace {
using Kind = FileStatus::Kind;

// Unknown and Other share the default wording; Regular never gets here, because the only caller
// first checks regular().
const char* whyNotRegular(Kind kind) {
    switch (kind) {
    case Kind::Missing:
        return "no such file.";
    case Kind::Folder:
        return "it is a folder, not a file.";
    case Kind::Pipe:
        return "it is a named pipe, not a file.";
    case Kind::Device:
        return "it is a device, not a file.";
    case Kind::Socket:
        return "it is a socket, not a file.";
    default:
        return "it is not a regular file.";
    }
}

Kind kindOf(mode_t mode) {
    // S_IFMT keeps only the type bits; block and character devices both count as Device.
    switch (mode & S_IFMT) {
    case S_IFREG:
        return Kind::Regular;
    case S_IFDIR:
        return Kind::Folder;
    case S_IFIFO:
        return Kind::Pipe;
    case S_IFBLK:
    case S_IFCHR:
        return Kind::Device;
    case S_IFSOCK:
        return Kind::Socket;
    default:
        return Kind::Other;
    }
}

// What a failed look says of the path: nothing there, or nothing known.
Kind missing(int error) {
    // ENOTDIR means a component of the path is a file, as in "a.mp3/b", so nothing can be there;
    // any other error, such as EACCES, says nothing of the path.
    return error == ENOENT || error == ENOTDIR ? Kind::Missing : Kind::Unknown;
}

} // namespace

FileStatus FileStatus::of(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status;
    // A link is looked through only when there is one: most paths take one call.
    if (::lstat(name.constData(), &status) != 0)
        return {missing(errno), -1, false};
    const bool link = S_ISLNK(status.st_mode);
    // A dangling link fails here with ENOENT, giving Missing with link still true.
    if (link && ::stat(name.constData(), &status) != 0)
        return {missing(errno), -1, true};
    const Kind kind = kindOf(status.st_mode);
    return {kind, kind == Kind::Regular ? qint64(status.st_size) : -1, link};
}

void requireRegularFile(const QString& path) {
    requireRegularFile(path, FileStatus::of(path));
}

void requireRegularFile(const QString& path, const FileStatus& status) {
    // Checked before the status, so an empty path gets its own message rather than "no such file".
    if (path.isEmpty())
        throw ComponentError(QStringLiteral("No file was given."));
    if (!status.regular())
        throw ComponentError(QStringLiteral("Cannot read \"%1\": %2")
                                 .arg(path, QLatin1String(whyNotRegular(status.kind))));
}

void openRegularFile(QFile& file) {
    // The check comes first so that open never starts on a pipe or a device.
    requireRegularFile(file.fileName());
    if (!file.open(QIODevice::ReadOnly))
        throw ComponentError(
            QStringLiteral("Cannot read \"%1\": %2").arg(file.fileName(), file.errorString()));
}
