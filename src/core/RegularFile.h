#pragma once

#include <QString>
#include <QtGlobal>

// What one look at a path found, following a symbolic link: its kind and, for
// a regular file, its size. Whoever looked hands it on, so that a file is
// looked at once however many components check it.
struct FileStatus {
    enum class Kind { Unknown, Missing, Regular, Folder, Pipe, Device, Socket, Other };
    Kind kind = Kind::Unknown;
    qint64 size = -1;
    bool link = false; // the path itself names a symbolic link

    static FileStatus of(const QString& path);
    bool regular() const { return kind == Kind::Regular; }
};

class QFile;

// Every file the program reads must be a regular file: a pipe, a device or a
// folder could block the reader or mean something else entirely. Throws a
// ComponentError naming the file and what it is, before anything opens it.
void requireRegularFile(const QString& path);
// The same with what a look just before found.
void requireRegularFile(const QString& path, const FileStatus& status);

// Opens `file` (named, not open) for reading once it is known to be a
// regular file; throws a ComponentError naming it when it cannot be read.
void openRegularFile(QFile& file);
