#pragma once

#include "core/ComponentError.h"
#include "core/cd/CdText.h"
#include "core/cd/WriterTrack.h"

#include <QList>
#include <QString>
#include <functional>

// How the next write is to run.
struct WriteOptions {
    bool testMode = true; // check and go through every step, but write nothing
    bool closeDisc = false;
    bool autoEject = true;
    int speed = 0; // 1, 2 or 4 times CD speed; 0 for the writer's own choice
};

// What a running write tells, from its worker thread.
class WriteProgress {
  public:
    virtual ~WriteProgress() = default;
    virtual void trackStarted(int track) = 0; // from 1
    virtual void trackPercent(int percent) = 0;
    virtual void fixating() = 0;
    virtual bool stopRequested() const = 0;
};

// The writer is not ready: no disc, or the tray is open.
class WriterNotReady : public ComponentError {
    using ComponentError::ComponentError;
};

// One way of writing audio tracks: a CD recorder, or the disc-image recorder.
class RecorderBackEnd {
  public:
    // Runs on a worker thread; returns the name of what was written (empty
    // when it has no file name), throws a ComponentError when it fails.
    using Work = std::function<QString(WriteProgress&)>;

    virtual ~RecorderBackEnd() = default;

    // Checks at once that the tracks, with `text` as their CD-TEXT (none
    // when it is empty), can be written with these options (throws a
    // ComponentError with the reason, or WriterNotReady) and returns the work
    // that writes them.
    virtual Work prepare(const QList<WriterTrack>& tracks, const CdText& text,
                         const WriteOptions& options) = 0;
};
