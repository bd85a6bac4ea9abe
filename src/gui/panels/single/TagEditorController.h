#pragma once

#include "gui/app/PanelContext.h"
#include "gui/panels/single/TagBoxes.h"

#include <QObject>
#include <optional>

class Mp3Info;
class QPushButton;

// The Basic panel: the single file's tag in five boxes and the genre box, and
// "Save Changes" writing them into the file of the last Load.
class TagEditorController : public QObject {
    Q_OBJECT
  public:
    TagEditorController(PanelContext& context, Mp3Info& info);

    void show() const { boxes_.show(info_); }
    // Empties the five text boxes; the genre box keeps its text.
    void clearTexts() const;
    void setSaveEnabled(bool enabled) const;

  private:
    void save();
    std::optional<int> getgen();

    PanelContext& context_;
    Mp3Info& info_;
    TagBoxes boxes_;
    QPushButton* save_;
};
