#pragma once

#include <QStringList>

class QMimeData;

// The local files of a drop (a text/uri-list), in drop order; entries that
// are not local files are passed over.
QStringList droppedFiles(const QMimeData& data);
