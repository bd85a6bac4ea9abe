#pragma once

#include "core/tags/Mp3Info.h"
#include "gui/app/PanelContext.h"

#include <QObject>
#include <QStringList>

class QLineEdit;
class ListView;

// The export panel: each browse reads an MP3 file's tag through the panel's
// own component instance `Info2` and adds six rows to a hidden list; the
// export writes all rows gathered so far to a text file.
class TagExportController : public QObject {
    Q_OBJECT
  public:
    explicit TagExportController(PanelContext& context);

  private:
    void browse();
    void exportTags();
    void appendTag();
    void saveList();

    PanelContext& context_;
    QLineEdit* path_;
    ListView* rows_;
    Mp3Info info_;
};
