#pragma once

#include "gui/app/PanelContext.h"
#include "core/tags/Mp3Info.h"
#include "gui/panels/single/TagBoxes.h"

#include <QObject>
#include <optional>

class QListWidget;

// The Multi panel: a list of MP3 files gathered one browse at a time; the
// selected one is shown in the panel's own boxes through its own component
// instance `Info1` and saved back with "Save Changes".
class MultiMp3Controller : public QObject {
    Q_OBJECT
  public:
    explicit MultiMp3Controller(PanelContext& context);

  private:
    void retrieve();
    void show();
    void save();
    std::optional<int> getg();

    PanelContext& context_;
    QListWidget* list_;
    TagBoxes boxes_;
    Mp3Info info_;
};
