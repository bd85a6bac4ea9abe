#pragma once

#include <QString>

// Every file the program reads must be a regular file: a pipe, a device or a
// folder could block the reader or mean something else entirely. Throws a
// ComponentError naming the file and what it is, before anything opens it.
void requireRegularFile(const QString& path);
