#pragma once

#include "core/cd/CdText.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <stop_token>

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

// One entry of a table of contents: a track's first sector and its kind.
struct TocEntry {
    int start;
    bool audio;
};

// Where the track at `index` of `toc` ends (its last sector + 1). `toc` holds
// the tracks in order, then the lead-out; `lastSession` is the first sector of
// the disc's last session (0 on a disc of one session). A track ends where the
// next begins, except on an Enhanced CD (audio, then data in a later
// session): between its last audio track and the data track lie the first
// session's lead-out, the next lead-in and the data track's pregap, 11400
// sectors that cannot be read as audio. The same rule as libcdio-paranoia's.
int tocTrackEnd(const QList<TocEntry>& toc, int index, int lastSession);

class CueSheet;

// One disc opened on libcdio: the disc in a CD drive, or a CUE/BIN disc image
// (its BIN as the sheet's FILE line names it). Use it on one thread at a time.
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

    // A track as the table of contents gives it.
    struct TocTrack {
        int number; // by position, from 1
        int first;  // first sector
        int sectors;
        bool audio;
    };
    // Titles and performers the disc carries as CD-TEXT.
    using CdText = ::CdText;

    // 0 when the drive holds no disc.
    int trackCount() const;
    // Every track in order, data tracks too. Throws a ComponentError when
    // the table of contents cannot be read.
    QList<TocTrack> tracks() const;
    // The first sector after the last track.
    int leadOut() const;
    CdText cdText() const;
    // The audio track at `position`; throws a ComponentError when there is
    // none, when it is a data track or when the image is too short for it.
    Track audioTrack(int position) const;
    // Reads the track's sectors in order, as little-endian samples, and hands
    // each run of them to `take`. With `verify`, through full paranoia
    // (overlapping re-reads until they agree), as scratched or jittering
    // drives need; else plainly. A stop request ends the read within a
    // sector. Throws a ComponentError when a sector cannot be read.
    using Take = std::function<void(const char* samples, int sectors)>;
    void readTrack(const Track& track, bool verify, const std::stop_token& stop,
                   const Take& take) const;
    // Whether `file` is one of the image's own files (its CUE sheet or BIN).
    bool isImageFile(const QString& file) const;

  private:
    struct Handles;
    QList<TocEntry> tableOfContents() const;
    int lastSession() const;
    void checkFitsImage(const Track& track) const;
    void readPlainly(const Track& track, const std::stop_token& stop, const Take& take) const;
    void readVerified(const Track& track, const std::stop_token& stop, const Take& take) const;
    void handOver(char* samples, int sectors, const Take& take) const;

    QString source_;
    std::unique_ptr<CueSheet> sheet_; // none for a drive
    std::unique_ptr<Handles> handles_;
};
