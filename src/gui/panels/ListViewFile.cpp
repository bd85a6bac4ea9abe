#include "gui/panels/ListViewFile.h"

#include "gui/app/Steps.h"
#include "core/text/ListFile.h"

#include <QTreeWidget>

QStringList listRows(const QTreeWidget& list) {
    QStringList rows;
    rows.reserve(list.topLevelItemCount());
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        rows.append(list.topLevelItem(row)->text(0));
    return rows;
}

void saveListRows(const QTreeWidget& list, const QString& path, MessageService& messages) {
    reportingFailure(
        messages, [&] { ListFile::write(path, listRows(list)); }, MessageIcon::Warning);
}
