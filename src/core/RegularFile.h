#pragma once

#include <QString>

class QFile;

// Every file the program reads must be a regular file: a pipe, a device or a
// folder could block the reader or mean something else entirely. Throws a
// ComponentError naming the file and what it is, before anything opens it.
void requireRegularFile(const QString& path);

// Opens `file` (named, not open) for reading once it is known to be a
// regular file; throws a ComponentError naming it when it cannot be read.
void openRegularFile(QFile& file);
