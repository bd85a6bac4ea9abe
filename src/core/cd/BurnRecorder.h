#pragma once

#include "core/cd/RecorderBackEnd.h"

#include <QList>
#include <QString>

// A drive libburn knows, as a scan or an address found it.
struct BurnDrive {
    QString address; // "/dev/sr0", or "stdio:/path" for a pseudo drive
    QString name;
    bool writesCd = false; // can write CD-R or CD-RW
};

// Starts libburn for the process; false when it cannot be used.
bool startBurnLibrary();

// The drives on this machine. The scan locks every drive it finds, so they
// are forgotten again at once: a drive is grabbed only to write.
QList<BurnDrive> scanBurnDrives();

// What libburn says about the drive at `address`; throws a ComponentError
// when there is none.
BurnDrive burnDriveAt(const QString& address);

// Writes audio tracks with libburn on one drive, in one pass (SAO or TAO as
// the drive and disc allow), on a blank disc only: players read no session
// after the first. The drive is grabbed when the write is prepared and
// released, ejecting the disc when asked, before the end is reported.
class BurnRecorder : public RecorderBackEnd {
  public:
    explicit BurnRecorder(BurnDrive drive) : drive_(std::move(drive)) {}

    Work prepare(const QList<WriterTrack>& tracks, const CdText& text,
                 const WriteOptions& options) override;

    // libburn's write speed in kB/s for a CD speed factor (x1 = 176.4 kB/s,
    // rounded up); 0 for the drive's own choice.
    static int speedKbps(int factor);

  private:
    BurnDrive drive_;
};
