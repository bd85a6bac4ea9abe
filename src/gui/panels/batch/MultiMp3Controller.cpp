/*
 * Runs the Multi panel: browsing appends one chosen path to the list, a selection reads the first
 * selected file into the panel's Mp3Info and fills the tag boxes, and saving writes the boxes back
 * through that same Mp3Info with the genre number looked up from the combo box. Save acts on
 * whatever file the last selection opened.
 */
#include "gui/panels/batch/MultiMp3Controller.h"

#include "core/tags/Genres.h"
#include "gui/app/Controls.h"
#include "gui/app/Steps.h"

#include <QComboBox>
#include <QListWidget>

MultiMp3Controller::MultiMp3Controller(PanelContext& context)
    : context_(context), list_(context.control<QListWidget>(QStringLiteral("List1"))),
      boxes_(TagBoxes::find(context, {"Text7", "Text8", "Text9", "Text10", "Text11", "Combo2"})) {
    connect(context.control<FlatButton>(QStringLiteral("FlatBttn3")), &QPushButton::clicked, this,
            &MultiMp3Controller::retrieve);
    connect(context.control<FlatButton>(QStringLiteral("FlatBttn2")), &QPushButton::clicked, this,
            &MultiMp3Controller::save);
    connect(list_, &QListWidget::itemSelectionChanged, this, &MultiMp3Controller::show);
}

void MultiMp3Controller::retrieve() {
    if (const auto path = context_.dialogs[QStringLiteral("m")].show())
        list_->addItem(*path);
}

// A file that cannot be read is reported and the boxes keep what they showed.
void MultiMp3Controller::show() {
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty())
        return;
    info_.resetFile();
    if (reportingFailure(context_.messages, [&] { info_.openFile(selected.first()->text()); }))
        boxes_.show(info_);
}

void MultiMp3Controller::save() {
    boxes_.save(info_, getg(), context_.messages);
}

std::optional<int> MultiMp3Controller::getg() {
    const std::optional<int> number = Genres::lookup(boxes_.genre->currentText());
    // Only a genre name that the lookup finds updates MultiGenre; an unknown one returns empty and
    // leaves the stored number as it was.
    if (number)
        context_.state.MultiGenre = QString::number(*number);
    return number;
}
