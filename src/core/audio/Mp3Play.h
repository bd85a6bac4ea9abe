#pragma once

#include <QObject>
#include <QString>

// MP3 to WAV decoding. A decode runs in the background; its reports arrive on
// the thread this object lives on.
class Mp3Play : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // The next decode reads `source` (MP3) and writes `target` (WAV).
    virtual void setFiles(const QString& source, const QString& target) = 0;
    // Starts decoding the files set, stopping a decode that still runs.
    virtual void startDecoding() = 0;
    // The position at which decoding is complete; greater than 0 while a decode runs.
    virtual int progressTotal() const = 0;
    // For the decode whose completion was reported last: a line that tells
    // why the WAV file holds less than the whole source, or empty text.
    virtual QString completionNote() const = 0;

  signals:
    // Positions from 0 up to progressTotal(); progressTotal() itself comes once,
    // when the WAV file is complete.
    void decodeProgress(int position);
    // The decode could not run or could not finish; nothing is left under the
    // target's name.
    void failed(const QString& reason);
};
