#pragma once

#include <QStringList>

class QMimeData;

// The local files of a drop (a text/uri-list), in drop order; entries that
// are not local files (other schemes, or a file URL without a path, such as
// "file://host") are passed over.
QStringList droppedFiles(const QMimeData& data);
