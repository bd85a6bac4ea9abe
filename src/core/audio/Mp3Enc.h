#pragma once

#include <QObject>
#include <QString>

// WAV to MP3 encoding. An encode runs in the background; its reports arrive on
// the thread this object lives on.
class Mp3Enc : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // The next encode reads `source` (WAV) and writes `target` (MP3).
    virtual void setFiles(const QString& source, const QString& target) = 0;
    // Starts encoding the files set, stopping an encode that still runs.
    virtual void startEncoding() = 0;
    // The position at which encoding is complete; greater than 0 while an encode runs.
    virtual int frameCount() const = 0;

  signals:
    // Positions from 0 up to frameCount(); frameCount() itself comes once, when
    // the MP3 file is complete.
    void encodeProgress(int position);
    // The encode could not run or could not finish; nothing is left under the
    // target's name.
    void failed(const QString& reason);
};
