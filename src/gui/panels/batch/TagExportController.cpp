/*
 * Runs the export panel: browsing shows the chosen MP3's path, reads it into the panel's Mp3Info
 * and appends its tag rows to the hidden list view; exporting asks for a target file, stores it as
 * ExportPath and writes every row there. Rows are only appended here, so each export writes all
 * tags read so far.
 */
#include "gui/panels/batch/TagExportController.h"

#include "core/text/TagExport.h"
#include "gui/app/Controls.h"
#include "gui/app/Steps.h"
#include "gui/panels/ListViewFile.h"

#include <QLineEdit>

TagExportController::TagExportController(PanelContext& context)
    : context_(context), path_(context.control<QLineEdit>(QStringLiteral("Text12"))),
      rows_(context.control<ListView>(QStringLiteral("ListView2"))) {
    connect(context.control<FlatButton>(QStringLiteral("FlatBttn5")), &QPushButton::clicked, this,
            &TagExportController::browse);
    connect(context.control<FlatButton>(QStringLiteral("FlatBttn6")), &QPushButton::clicked, this,
            &TagExportController::exportTags);
}

// A file that cannot be read is reported and adds no rows.
void TagExportController::browse() {
    const auto path = context_.dialogs[QStringLiteral("d")].show();
    if (!path)
        return;
    info_.resetFile();
    path_->setText(*path);
    if (reportingFailure(context_.messages, [this] { info_.openFile(path_->text()); }))
        appendTag();
}

void TagExportController::exportTags() {
    // Only the path box is checked, and browse fills it before the read, so export also runs after
    // a read that failed and added no rows.
    if (path_->text().isEmpty()) {
        context_.messages.show(QStringLiteral("ERROR"),
                               QStringLiteral("You must select a MP3 File first"),
                               MessageIcon::Information);
        return;
    }
    const auto path = context_.dialogs[QStringLiteral("q")].show();
    if (!path)
        return;
    context_.state.ExportPath = *path;
    saveList();
}

void TagExportController::appendTag() {
    rows_->rows().append(tagExportRows(info_));
}

void TagExportController::saveList() {
    saveListRows(*rows_, context_.state.ExportPath, context_.messages);
}
