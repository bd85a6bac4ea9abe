#pragma once

#include "core/cd/ACD.h"
#include "gui/app/PanelContext.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class FlatButton;
class FloatProgressBar;
class QLineEdit;
class QListWidget;

// The rip panel: lists the reader's drives and the tracks of the chosen
// drive's disc, and reads the selected tracks into WAV files one after the
// other, each started when the one before has ended, with the bar following
// the running read. Cancel ends the whole run; the closing message names the
// tracks that were written. The drive list is rebuilt on every showing of the panel;
// the track list stays until another drive is chosen. A drive's tracks are
// counted in the background, with the drive list and "Rip" disabled.
class RipperController : public QObject {
    Q_OBJECT
  public:
    RipperController(PanelContext& context, ACD& reader, std::function<void()> endProgram);

    // Run before every showing of the panel.
    void initRipper();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void listDrives();
    void listTracks(int row);
    void showTracks(int count, const QString& failure);
    void browse();
    void outputEdited();
    void rip();
    void ripNext();
    void finishRun();
    void cancel();
    QString runSummary() const;
    void trackDone(const QString& failure);
    void showProgress(int thousandths);
    void setReading(bool reading);
    void updateControls();
    void selectListedDrive();
    QString outputFor(int track) const;
    void addImages(const QStringList& cues);

    PanelContext& context_;
    ACD& reader_;
    std::function<void()> endProgram_;
    QListWidget* tracks_;
    QListWidget* drives_;
    QLineEdit* prompt_;
    QLineEdit* output_;
    FlatButton* ripButton_;
    FloatProgressBar* bar_;
    // The drive whose tracks the track list shows, by number and name.
    int listedDrive_ = 0;
    QString listedDriveName_;
    bool outputChanged_ = false; // until then "Rip" stays enabled
    // The read loop: rows are looked at in order up to the count taken at its start.
    bool reading_ = false;
    bool counting_ = false; // the chosen drive's tracks are being counted
    int nextRow_ = 0;
    int rowCount_ = 0;
    bool oneFilePerTrack_ = false;
    int currentTrack_ = 0;
    bool currentComplete_ = false; // the current track's WAV is whole
    bool cancelled_ = false;
    QList<int> written_;
};
