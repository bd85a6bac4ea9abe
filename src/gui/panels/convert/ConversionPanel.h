#pragma once

#include "gui/app/PanelContext.h"

#include <QObject>
#include <QString>

class FloatProgressBar;
class QLineEdit;

// A conversion panel: a source and a target box, each with a browse button, a
// button that hands both paths to the component and starts it, and a bar that
// follows the component's progress up to the completion message.
class ConversionPanel : public QObject {
    Q_OBJECT
  public:
    // What tells one conversion panel from the other.
    struct Names {
        QString sourceBox, sourceBrowse, sourceDialog;
        QString targetBox, targetBrowse, targetDialog;
        QString convertButton, progressBar;
        QString doneTitle, doneText;
    };

  protected:
    ConversionPanel(PanelContext& context, Names names);

    // The component's progress report; the completion message comes as soon as
    // the bar passes 98, with the component's note on a second line.
    void showProgress(int position, int total);
    // The component could not convert: the reason in a message box.
    void showFailure(const QString& reason);

  private:
    virtual void setFiles(const QString& source, const QString& target) = 0;
    virtual void start() = 0;
    virtual QString completionNote() const { return {}; }

    void browse(const QString& button, const QString& dialog, QLineEdit* box);
    void convert();

    PanelContext& context_;
    Names names_;
    QLineEdit* sourceBox_;
    QLineEdit* targetBox_;
    FloatProgressBar* bar_;
};
