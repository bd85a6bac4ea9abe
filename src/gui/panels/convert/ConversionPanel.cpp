/*
 * Wires a conversion panel's controls to a component that a subclass supplies. The two browse
 * buttons fill the source and target boxes from named file dialogs. The convert button hands both
 * box texts to setFiles and then calls start. The subclass forwards the component's progress and
 * failure reports to showProgress and showFailure.
 */
#include "gui/panels/convert/ConversionPanel.h"

#include "gui/app/Controls.h"
#include "gui/app/Steps.h"

#include <QLineEdit>
#include <utility>

ConversionPanel::ConversionPanel(PanelContext& context, Names names)
    : context_(context), names_(std::move(names)),
      sourceBox_(context.control<QLineEdit>(names_.sourceBox)),
      targetBox_(context.control<QLineEdit>(names_.targetBox)),
      bar_(context.control<FloatProgressBar>(names_.progressBar)) {
    browse(names_.sourceBrowse, names_.sourceDialog, sourceBox_);
    browse(names_.targetBrowse, names_.targetDialog, targetBox_);
    connect(context.control<FlatButton>(names_.convertButton), &QPushButton::clicked, this,
            &ConversionPanel::convert);
}

void ConversionPanel::browse(const QString& button, const QString& dialog, QLineEdit* box) {
    // The dialog name and box are captured by value, so each button keeps its own pair; when show
    // yields no path, the box keeps its text.
    connect(context_.control<FlatButton>(button), &QPushButton::clicked, this, [this, dialog, box] {
        if (const auto path = context_.dialogs[dialog].show())
            box->setText(*path);
    });
}

// Whatever the boxes hold goes to the component; what it cannot convert it
// reports itself.
void ConversionPanel::convert() {
    guarded([this] { setFiles(sourceBox_->text(), targetBox_->text()); });
    guarded([this] { start(); });
}

void ConversionPanel::showProgress(int position, int total) {
    // Gives the percentage done: position 99 of total 100 gives 99.0.
    bar_->setFloatValue(static_cast<float>(static_cast<double>(position) / total * 100));
    // 99.0 passes 98 and brings the completion message, while 49 of 50 gives exactly 98.0 and does
    // not.
    if (bar_->floatValue() > 98) {
        // Resetting the bar to 0 leaves it empty for the next run.
        bar_->setFloatValue(0);
        const QString note = completionNote();
        context_.messages.show(names_.doneTitle,
                               note.isEmpty() ? names_.doneText : names_.doneText + '\n' + note,
                               MessageIcon::Information);
    }
}

void ConversionPanel::showFailure(const QString& reason) {
    bar_->setFloatValue(0);
    context_.messages.show(QStringLiteral("ERROR"), reason, MessageIcon::Error);
}
