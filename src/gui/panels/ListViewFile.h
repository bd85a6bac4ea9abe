#pragma once

#include "gui/app/MessageService.h"

#include <QString>
#include <QStringList>

class QTreeWidget;

// List views saved as list files: the playlist and the tag export rows.

// The rows of a one-column list view, first to last.
QStringList listRows(const QTreeWidget& list);

// Writes every row of `list` to `path`, one line each. A file that cannot be
// written shows a warning naming it and keeps any old file.
void saveListRows(const QTreeWidget& list, const QString& path, MessageService& messages);
