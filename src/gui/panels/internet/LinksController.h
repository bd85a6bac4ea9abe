#pragma once

#include "gui/app/PanelContext.h"
#include "gui/app/UrlOpener.h"

#include <QObject>

class QTreeWidget;

// The links panel: a click on a link of the directory opens its address in
// the browser; anything else opens nothing, and nothing is ever reported.
class LinksController : public QObject {
    Q_OBJECT
  public:
    LinksController(PanelContext& context, UrlOpener& opener);

  private:
    void treeClick();

    QTreeWidget* tree_;
    UrlOpener& opener_;
};
