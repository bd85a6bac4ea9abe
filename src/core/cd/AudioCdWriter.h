#pragma once

#include "core/cd/ACDWRITE.h"
#include "core/cd/BurnRecorder.h"
#include "core/cd/RecorderBackEnd.h"
#include "core/cd/RecorderDevices.h"

#include <QList>
#include <memory>
#include <stop_token>
#include <thread>

// The writer on this machine: the CD recorders libburn finds (type 2, or 0
// for a drive that cannot write CDs), then always the disc-image recorder
// (type 1) last, so that a search for a writer always finds one. The WAV
// files' LIST/INFO titles, artists and albums go on the disc as CD-TEXT. libburn
// scans once, on a worker started by the first initAspi(); each write, from
// grabbing the drive on, runs on a worker too.
class AudioCdWriter : public ACDWRITE {
    Q_OBJECT
  public:
    // An audio CD holds at most 99 tracks.
    static constexpr int MaxTracks = 99;

    // `extraDrives`: libburn addresses listed after the scanned drives, such
    // as "stdio:/path" pseudo drives.
    explicit AudioCdWriter(QStringList extraDrives = {}, QObject* parent = nullptr);
    ~AudioCdWriter() override;

    int initAspi() override;
    bool listing() const override { return listing_; }
    int deviceCount() const override { return static_cast<int>(devices_.size()); }
    QString deviceName(int index) const override;
    QString deviceNote(int index) const override;
    void selectDevice(int index) override;
    int writerType() const override;
    void setWriterType(int type) override;
    // The window presets 120 before each search; no writer has a setting
    // that it would mean, so it changes nothing.
    void setPresetValue(int) override {}
    void setAutoEject(bool eject) override { options_.autoEject = eject; }
    void setCloseDisc(bool close) override { options_.closeDisc = close; }
    void setTestMode(bool test) override { options_.testMode = test; }
    void setWriteSpeed(int factor) override { options_.speed = factor; }
    int addTrack(const QString& path, bool flag) override;
    void resetWriter() override { tracks_.clear(); }
    int writeTracks() override;
    bool writing() const override { return writing_; }

  private:
    class Reports;

    void startListing();
    void listDevices(const QList<BurnDrive>& drives);
    void checkWrite() const;
    void run(std::stop_token stop, quint64 id, RecorderBackEnd& backEnd,
             const QList<WriterTrack>& tracks, const WriteOptions& options);
    void deliver(quint64 id, std::function<void()> report);

    QStringList extraDrives_;
    QList<RecorderDevice> devices_;
    bool listed_ = false;
    bool listing_ = false;
    int current_ = -1;
    QList<WriterTrack> tracks_;
    WriteOptions options_;
    bool writing_ = false;
    quint64 currentRun_ = 0;
    std::jthread scanner_;
    std::jthread worker_; // last, so that it is stopped before the rest goes
};
