#pragma once

#include <QObject>
#include <QString>

// The audio CD reader: the machine's CD drives and the known CUE/BIN disc
// images as numbered drives (from 1), the tracks of the disc in the current
// drive (numbered by position, from 1), and one track read at a time into a
// WAV file in the background. Its reports arrive on the thread this object
// lives on.
class ACD : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // 0 when the drive access layer is ready. Takes stock of the drives and
    // disc images anew; a machine without any has no drives, which is no failure.
    virtual int initAspi() = 0;
    virtual int driveCount() const = 0;
    // The display name of drive `drive`; empty for a number out of range.
    virtual QString driveName(int drive) const = 0;
    // Makes `drive` the current drive; a number out of range leaves none current.
    virtual void selectDrive(int drive) = 0;
    // The number of tracks on the disc in the current drive; 0 without a
    // current drive or without a disc. Throws a ComponentError when the disc
    // image cannot be read.
    virtual int trackCount() = 0;
    // The same count on a worker thread, as a drive may take seconds to spin
    // up: tracksCounted follows, queued.
    virtual void countTracks() = 0;
    // Starts reading track `track` of the current drive's disc into the WAV
    // file `path`: 0 when the read started, any other value when it was
    // refused at once. Either way one ripDone follows, queued, and the read
    // keeps the drive it started with.
    virtual int ripTrack(int track, const QString& path) = 0;
    // Stops the running read, leaving nothing under the target's name; its
    // ripDone still follows.
    virtual void cancelRip() = 0;
    // Lists the CUE sheet `cuePath` as a drive for the rest of the run.
    // Throws a ComponentError when it is not a regular file.
    virtual void addDiscImage(const QString& cuePath) = 0;

  signals:
    // The count that countTracks started: `failure` empty, or why the disc
    // cannot be read (and `count` 0).
    void tracksCounted(int count, const QString& failure);
    // How far the running read is, in thousandths; sent when it changes, at
    // most every 100 ms, and 1000 only once the WAV file carries the target's
    // name.
    void ripProgress(int thousandths);
    // The read has ended: completed or cancelled (`failure` empty), or failed
    // or refused (`failure` says why; nothing is left under the target's name).
    void ripDone(const QString& failure);
};
