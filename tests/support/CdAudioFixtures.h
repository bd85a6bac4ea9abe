#pragma once

#include <QByteArray>
#include <QString>

// Audio CD material for the writer's tests: WAV files of seeded noise, so
// that any shifted, swapped or lost sample shows.

// Writes a 44.1 kHz 16-bit stereo WAV of `frames` frames to `path` and
// returns its sample bytes (little-endian, interleaved).
QByteArray writeCdWav(const QString& path, qint64 frames, unsigned seed);

// The sample bytes of any 16-bit WAV file, read through libsndfile.
QByteArray wavSamples(const QString& path);

// True when `got` is `samples` followed by nothing but zero bytes, up to a
// whole number of 2352-byte sectors.
bool isSamplesThenSilence(const QByteArray& got, const QByteArray& samples);
