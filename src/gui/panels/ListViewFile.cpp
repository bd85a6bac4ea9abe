/*
 * Writes the list's row lines through ListFile; any thrown failure becomes a warning box rather
 * than an error.
 */
#include "gui/panels/ListViewFile.h"

#include "core/text/ListFile.h"
#include "gui/app/Controls.h"
#include "gui/app/Steps.h"

void saveListRows(const ListView& list, const QString& path, MessageService& messages) {
    reportingFailure(
        messages, [&] { ListFile::write(path, list.rows().lines()); }, MessageIcon::Warning);
}
