#pragma once

#include "core/cd/ACD.h"
#include "core/cd/CdSources.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <stop_token>
#include <thread>

// The audio CD reader on libcdio: the machine's CD drives first, named
// "vendor model (/dev/srN)", then the disc images, named "Disc image: NAME.cue":
// every *.cue in the disc-image folder, those in the environment variable
// QUELTA_CD_IMAGES (colon-separated) and every one added during the run. A
// track is read on a worker thread into a WAV file (44.1 kHz, 16-bit, stereo:
// exactly the track's sectors), written under a temporary name and renamed
// when complete. Drives are read through full paranoia; images, which have no
// jitter, plainly unless told otherwise. Tracks are counted on a worker too.
class CdioReader : public ACD {
    Q_OBJECT
  public:
    // Verified reads an image the way a drive's disc is read, to measure or
    // check that path where no drive is at hand.
    enum class ImageReading { Plain, Verified };

    explicit CdioReader(ImageReading imageReading = ImageReading::Plain, QObject* parent = nullptr);
    ~CdioReader() override;

    int initAspi() override;
    int driveCount() const override;
    QString driveName(int drive) const override;
    void selectDrive(int drive) override;
    int trackCount() override;
    void countTracks() override;
    int ripTrack(int track, const QString& path) override;
    void cancelRip() override;
    void addDiscImage(const QString& cuePath) override;

  private:
    int refuse(const QString& reason);
    void read(const std::stop_token& stop, const CdSource& drive, int track, const QString& path);
    void post(std::function<void()> report);

    ImageReading imageReading_;
    QList<CdSource> drives_;
    QStringList addedImages_;
    int current_ = -1; // index into drives_, -1 for none
    bool reading_ = false;
    std::jthread counter_;
    std::jthread worker_; // last, so that it stops before the rest goes
};
