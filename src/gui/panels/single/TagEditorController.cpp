/*
 * Binds the Basic panel's five text boxes, genre box and Save button to the Mp3Info it shares with
 * its owner. A click on Save writes the boxes through TagBoxes::save, passing the genre number
 * looked up from the genre box's text.
 */
#include "gui/panels/single/TagEditorController.h"

#include "core/tags/Genres.h"
#include "core/tags/Mp3Info.h"
#include "gui/app/Controls.h"
#include "gui/app/Steps.h"

#include <QComboBox>
#include <QLineEdit>

TagEditorController::TagEditorController(PanelContext& context, Mp3Info& info)
    : context_(context), info_(info),
      boxes_(TagBoxes::find(context, {"Text2", "Text3", "Text4", "Text5", "Text6", "Combo1"})),
      save_(context.control<FlatButton>(QStringLiteral("Save"))) {
    connect(save_, &QPushButton::clicked, this, &TagEditorController::save);
}

void TagEditorController::clearTexts() const {
    for (QLineEdit* box : {boxes_.artist, boxes_.album, boxes_.title, boxes_.year, boxes_.comment})
        box->clear();
}

void TagEditorController::setSaveEnabled(bool enabled) const {
    save_->setEnabled(enabled);
}

void TagEditorController::save() {
    boxes_.save(info_, getgen(), context_.messages);
}

// A text that names a genre also stores its number in the shared state as SingleGenre before
// returning it. An unknown text leaves that state untouched and returns nothing.
std::optional<int> TagEditorController::getgen() {
    const std::optional<int> number = Genres::lookup(boxes_.genre->currentText());
    if (number)
        context_.state.SingleGenre = static_cast<short>(*number);
    return number;
}
