#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>

// Starts libcdio once and routes its log into the reasons of failures (its
// own handler would print to stderr and end the program on an error line).
// True when it can read disc images.
bool startLibcdio();

struct CdDriveInfo {
    QString device; // "/dev/sr0"
    QString name;   // "vendor model (/dev/sr0)"
};
// The machine's CD drives; none on a machine without a drive.
QList<CdDriveInfo> machineCdDrives();

// One disc opened on libcdio: the disc in a CD drive, or a CUE/BIN disc image
// (whose BIN is the file named after the CUE sheet: libcdio ignores the
// sheet's FILE line). Use it on one thread at a time.
class CdioDisc {
  public:
    static constexpr int SectorBytes = 2352; // 588 stereo frames of 16-bit samples

    struct Track {
        int number;  // by position, from 1
        int first;   // first sector
        int sectors; // at least 1
    };

    // Throws a ComponentError saying why the disc or image cannot be read.
    CdioDisc(const QString& source, bool image);
    ~CdioDisc();
    CdioDisc(const CdioDisc&) = delete;
    CdioDisc& operator=(const CdioDisc&) = delete;

    // 0 when the drive holds no disc.
    int trackCount() const;
    // The audio track at `position`; throws a ComponentError when there is
    // none, when it is a data track or when the image is too short for it.
    Track audioTrack(int position) const;
    // Reads the track's sectors in order and hands each run of them to
    // `take`, which returns false to stop. With `verify`, through full
    // paranoia (overlapping re-reads until they agree), as scratched or
    // jittering drives need; else plainly. Throws a ComponentError when a
    // sector cannot be read.
    using Take = std::function<bool(const char* samples, int sectors)>;
    void readTrack(const Track& track, bool verify, const Take& take) const;
    // Whether `file` is one of the image's own files (its CUE sheet or BIN).
    bool isImageFile(const QString& file) const;

  private:
    struct Handles;
    void checkFitsImage(const Track& track) const;
    void readPlainly(const Track& track, const Take& take) const;
    void readVerified(const Track& track, const Take& take) const;

    QString source_;
    QString bin_; // empty for a drive
    std::unique_ptr<Handles> handles_;
};
