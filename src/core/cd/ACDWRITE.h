#pragma once

#include <QObject>
#include <QString>

// The audio CD writer: lists the devices that can write, takes WAV files as
// tracks and writes them in one run. A write runs in the background; its
// reports arrive on the thread this object lives on.
class ACDWRITE : public QObject {
    Q_OBJECT
  public:
    // Writer type numbers: 1 to 99 are types the writer can drive.
    static constexpr int CannotWrite = 0;
    static constexpr int ImageRecorder = 1;
    static constexpr int CdRecorder = 2;

    using QObject::QObject;

    // 0 when the drive access layer can be used. The devices may still be
    // looked for on a worker when it returns (a drive can take seconds to
    // answer): then listing() is true until devicesListed.
    virtual int initAspi() = 0;
    virtual bool listing() const = 0;
    virtual int deviceCount() const = 0;
    // Devices are numbered from 0; an index outside the list gives "".
    virtual QString deviceName(int index) const = 0;
    // What is worth knowing about the device beyond its name, for a tooltip.
    virtual QString deviceNote(int index) const = 0;
    virtual void selectDevice(int index) = 0;
    // The type of the current device, or the one set for it.
    virtual int writerType() const = 0;
    virtual void setWriterType(int type) = 0;
    virtual void setPresetValue(int value) = 0;
    virtual void setAutoEject(bool eject) = 0;
    virtual void setCloseDisc(bool close) = 0;
    virtual void setTestMode(bool test) = 0;
    virtual void setWriteSpeed(int factor) = 0; // 1, 2 or 4
    // 0 when the file is taken as the next track; otherwise ErrorText gives
    // the reason. The flag is not used.
    virtual int addTrack(const QString& path, bool flag) = 0;
    virtual void resetWriter() = 0;
    // Checks the tracks and the choice of writer at once and starts the write
    // on a worker, where the writer and its disc are checked: 0 once it runs,
    // and then either writeCompleted or writeFailed follows. Otherwise the
    // reason has been reported (ErrorText, then WriteFailed) before it returns.
    virtual int writeTracks() = 0;
    virtual bool writing() const = 0;

  signals:
    void devicesListed();
    void trackStarted(int track); // from 1
    void trackPercent(int percent);
    void fixating();
    void notReady(const QString& reason);
    void errorText(int code, const QString& text);
    void errorDetail(int code, const QString& text);
    void writeFailed(int code);
    // `simulated`: test mode, nothing was written. `written`: the file the
    // write produced (the disc image's sheet), empty for a CD.
    void writeCompleted(bool simulated, const QString& written);
};
