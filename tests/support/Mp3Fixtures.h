#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

// Small real MP3 files for tests, made at test time inside a folder the test
// owns: a short sine tone from sox, encoded by LAME with the options given.
class QComboBox;

class Mp3Fixtures {
  public:
    explicit Mp3Fixtures(QString folder) : folder_(std::move(folder)) {}

    // `name` in the folder, encoded at `sampleRate` Hz from a tone of that
    // rate and `channels` channels, e.g. mp3("crc.mp3", {"-p"}).
    QString mp3(const QString& name, const QStringList& lameOptions = {}, int sampleRate = 44100,
                int channels = 2);
    // `name` in the folder holding `bytes` (an empty file, a text file).
    QString file(const QString& name, const QByteArray& bytes);
    QString path(const QString& name) const { return folder_ + '/' + name; }
    // A 16-bit WAV tone, made once per format and shared by the fixtures.
    QString tone(int sampleRate = 44100, int channels = 2);
    // `name` in the folder: the WAV file `wav` (as sox writes it, its format
    // chunk first) with a LIST/INFO chunk of `fields` (id, text as stored)
    // after its format chunk.
    QString wavWithInfo(const QString& name, const QString& wav,
                        const QList<std::pair<QByteArray, QByteArray>>& fields);

  private:
    QString folder_;
};

// The whole content of `path`; throws when it cannot be read.
QByteArray fileBytes(const QString& path);

// An ID3v2.3 frame, and a tag holding `frames`, written out byte by byte.
QByteArray id3v23Frame(const QByteArray& id, const QByteArray& data);
QByteArray id3v23Tag(const QByteArray& frames, char flags = 0);

// `bytes` without the ID3v1 tag at their end, if there is one.
QByteArray withoutId3v1(const QByteArray& bytes);

// Picks each entry of `genreBox` in turn, runs `save` and reads the file at
// `path` back: the first entry whose genre number did not arrive, described,
// or empty text when every one did.
QString genreThatDidNotSave(QComboBox& genreBox, const QString& path,
                            const std::function<void()>& save);
