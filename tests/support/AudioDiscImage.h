#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

// CUE/BIN disc images that the tests write themselves, laid out as a
// recorder lays them out: the tracks' samples back to back in the BIN, each
// padded with zeros to whole 2352-byte sectors, the BIN named after the sheet.
struct DiscTrack {
    DiscTrack(QByteArray samples, QString title = QString(), QString mode = QStringLiteral("AUDIO"),
              int pregapSectors = 0)
        : samples(std::move(samples)), title(std::move(title)), mode(std::move(mode)),
          pregapSectors(pregapSectors) {}

    QByteArray samples; // 16-bit little-endian stereo
    QString title;      // CD-TEXT title, none when empty
    QString mode;       // "MODE1/2352" for a data track
    int pregapSectors;  // the first sectors of `samples` lie between INDEX 00 and INDEX 01
};

// `frames` stereo frames of noise from `seed`: any shifted, swapped or lost
// byte shows.
QByteArray noiseSamples(int frames, unsigned seed);
// `frames` stereo frames of a sine tone, the right channel inverted.
QByteArray toneSamples(int frames, double hertz);
// `samples` followed by the zeros that fill their last sector.
QByteArray paddedToSectors(const QByteArray& samples);
// Sectors `first` to `first + count - 1` of a disc whose every sector carries
// its own number: each frame's left sample is the sector's number, its right
// one the frame's place in the sector (16-bit little-endian). A WAV of them
// shows which sectors it came from; `bigEndian` swaps every sample's bytes,
// as a MOTOROLA image holds them.
QByteArray numberedSectors(int first, int count, bool bigEndian = false);
// A WAV file's 44-byte header for `dataBytes` of 44.1 kHz 16-bit stereo samples.
QByteArray cdWavHeader(qint64 dataBytes);

// Writes the sheet `cue` (with the disc title `title`, if any) and its BIN.
void writeDiscImage(const QString& cue, const QList<DiscTrack>& tracks,
                    const QString& title = QString());
