#pragma once

#include "core/net/Catalogue.h"
#include "core/net/FSProgDL.h"
#include "core/net/Inet.h"
#include "gui/app/PanelContext.h"

#include <QObject>

class FileDialog;
class FloatProgressBar;
class QLabel;
class QPushButton;
class QTreeWidget;

// The Ombri panel: "Retrieve MP3 List" fetches the catalogue, stores it as
// the local copy and shows its latest files and picks; a click on one of them
// downloads it into a file that the person names (offered: the entry's own
// file name), with a bar and a byte count.
class OmbriController : public QObject {
    Q_OBJECT
  public:
    OmbriController(PanelContext& context, QString catalogueAddress);

  private:
    void ombriDL();
    void storeAndShow(const QByteArray& catalogue);
    void showCatalogue();
    void treeClick();
    static QString offeredName(const FileDialog& dialog, const CatalogueEntry& entry);
    void showProgress();
    void downloadFailed(const QString& reason);
    void showError(const QString& reason);

    PanelContext& context_;
    QString catalogueAddress_;
    QString localCopy_;
    QPushButton* retrieve_;
    QTreeWidget* tree_;
    FloatProgressBar* bar_;
    QLabel* byteCount_;
    Inet inet_;
    FSProgDL dl_;
};
