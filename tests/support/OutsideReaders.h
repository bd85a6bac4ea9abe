#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMultiMap>
#include <QString>

// What outside tools read in an MP3 file: the independent checks of the tag
// and decoder tests.

// mutagen's view (tests/support/mutagen_view.py): "stream" (bitrate in bit/s,
// sample_rate, layer, channels, length in seconds; null without MPEG audio) and "tags" (artist,
// album, title, year, comment, genre, version; null without an ID3 tag).
QJsonObject mutagenView(const QString& path);

// The ID3v1 and the ID3v2 tag, each on its own as mutagen reads it
// (tests/support/mutagen_tags.py): "id3v1" and "id3v2", null when absent.
QJsonObject mutagenTags(const QString& path);

// What a plain RIFF reader (tests/support/riff_view.py) finds in a WAV file:
// "format" (channels, sampleRate, bits), "info" (the LIST/INFO texts by
// their ids) and "dataMd5" (of the samples).
QJsonObject riffView(const QString& path);

// The header of the first audio frame as `mpg123 -t -vvv` reports it; a
// layer of 0 when mpg123 finds no audio.
struct Mpg123Header {
    int layer = 0;
    int frequency = 0;
    bool stereo = false;
    bool copyright = false;
    bool original = false;
    bool crc = false;
    int freeFormatKbps = 0; // its bit rate, for a free-format stream
};
Mpg123Header mpg123Header(const QString& path);

// The samples `mpg123 -w` writes for `path` (the WAV file's data, read
// through `scratchWav`); empty when it writes none.
QByteArray mpg123Samples(const QString& path, const QString& scratchWav);

// The frames of the ID3v2.3 or 2.4 tag that opens `file`, each as its bytes
// in the file, header included.
QMultiMap<QByteArray, QByteArray> id3v2Frames(const QByteArray& file);
