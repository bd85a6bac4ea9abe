#pragma once

#include "gui/app/PanelContext.h"

#include <QList>
#include <QObject>
#include <QString>
#include <chrono>

class ListView;
class QPushButton;

// The Play panel: a playlist built with "Add File" and "Clear File", saved
// with "Save" and read back with "Open".
class PlaylistController : public QObject {
    Q_OBJECT
  public:
    explicit PlaylistController(PanelContext& context);

    // Pending events are processed this often while a playlist is read.
    static constexpr std::chrono::milliseconds eventInterval{50};

  private:
    void addFile();
    void clearFile();
    void save();
    void open();

    // Replaces the rows with the fields of `path`. The panel's commands are
    // disabled while events are processed during the read, so the list holds
    // exactly the file's fields when the read ends. A file that cannot be read
    // is reported and leaves the list empty.
    void loadListBox(const QString& path);
    void appendFields(const QString& path);
    void setCommandsEnabled(bool enabled);

    PanelContext& context_;
    ListView* list_;
    QList<QPushButton*> commands_;
};
