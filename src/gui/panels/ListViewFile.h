#pragma once

#include "gui/app/MessageService.h"

#include <QString>

class ListView;

// Writes every row of `list` to `path`, one line each: the playlist and the
// tag export rows. A file that cannot be written shows a warning naming it
// and keeps any old file.
void saveListRows(const ListView& list, const QString& path, MessageService& messages);
