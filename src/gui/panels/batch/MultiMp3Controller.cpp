#include "gui/panels/batch/MultiMp3Controller.h"

#include "gui/app/Controls.h"
#include "gui/app/Steps.h"
#include "core/tags/Genres.h"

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

// A first dialog cancelled gives an empty name, which would be no entry at all.
void MultiMp3Controller::retrieve() {
    const QString name = context_.dialogs[QStringLiteral("m")].show();
    if (!name.isEmpty())
        list_->addItem(name);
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
    if (number)
        context_.state.MultiGenre = QString::number(*number);
    return number;
}
