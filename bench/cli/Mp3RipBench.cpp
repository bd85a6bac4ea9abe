// `quelta cd rip --to mp3` of a ten-minute CUE/BIN image (five tracks), each
// track encoded while the next is read, against the same work done one step
// after another by reference tools: `cd-paranoia -Z` reading each track, then
// `lame -b 128` encoding it. Whole processes, best of three runs taken in turns.
#include "BenchMain.h"
#include "ProcessTiming.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace {
constexpr int Runs = 3;
constexpr int Tracks = 5;
// At 75 sectors to a second, 9,000 sectors make two minutes per track, so the five tracks fill the
// ten-minute image.
constexpr int TrackSectors = 120 * 75; // two minutes

void require(bool condition, const std::string& what) {
    if (!condition)
        throw std::runtime_error(what);
}

// Five tracks of quiet noise: the encoder has work in every frame.
QString writeImage(const QTemporaryDir& dir) {
    QFile bin(dir.filePath("disc.bin"));
    require(bin.open(QIODevice::WriteOnly), "cannot write the image");
    // A fixed seed writes the same noise into every image, and the range of ±4000 keeps it quiet
    // while still giving the encoder work in each frame.
    std::mt19937 noise(3);
    std::uniform_int_distribution<int> sample(-4000, 4000);
    // A raw audio sector holds 2352 bytes, refilled below as 588 stereo frames of two 16-bit
    // samples.
    QByteArray sector(2352, Qt::Uninitialized);
    QByteArray sheet = "FILE \"disc.bin\" BINARY\n";
    for (int track = 0; track < Tracks; ++track) {
        const int start = track * TrackSectors;
        // Each track starts on a whole second, so the frame field is always 00; track 3, for
        // example, starts at sector 18000, 240 seconds in, which gives INDEX 01 04:00:00.
        sheet += QStringLiteral("  TRACK %1 AUDIO\n    INDEX 01 %2:%3:00\n")
                     .arg(track + 1, 2, 10, QLatin1Char('0'))
                     .arg(start / 75 / 60, 2, 10, QLatin1Char('0'))
                     .arg(start / 75 % 60, 2, 10, QLatin1Char('0'))
                     .toLatin1();
        for (int s = 0; s < TrackSectors; ++s) {
            for (qsizetype i = 0; i < sector.size(); i += 2) {
                const qint16 value = qint16(sample(noise));
                // Samples go out little-endian, low byte first.
                sector[i] = char(value & 0xff);
                sector[i + 1] = char(value >> 8);
            }
            require(bin.write(sector) == sector.size(), "cannot write the image");
        }
    }
    QFile cue(dir.filePath("disc.cue"));
    require(cue.open(QIODevice::WriteOnly) && cue.write(sheet) == sheet.size(),
            "cannot write the sheet");
    // The sheet names the bin by its bare file name, so the two files must stay in the same
    // folder.
    return cue.fileName();
}

// cd-paranoia and lame, track after track.
double reference(const QString& cue, const QDir& out) {
    // The time covers both tools for every track plus removing each WAV, since the steps run one
    // after another.
    QElapsedTimer timer;
    timer.start();
    for (int track = 1; track <= Tracks; ++track) {
        const QString wav = out.filePath(QStringLiteral("%1.wav").arg(track));
        // The -Z flag turns paranoia off and -c reads the samples as little-endian, as they were
        // written.
        measure({"cd-paranoia", "-q", "-c", "-Z", "-d", cue, "-w", QString::number(track), wav});
        measure({"lame", "--quiet", "--noreplaygain", "-b", "128", wav,
                 out.filePath(QStringLiteral("%1.mp3").arg(track))});
        // Removing each WAV leaves only MP3s in the folder, the same as the rip leaves in its own.
        require(QFile::remove(wav), "cannot remove a reference WAV");
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

void run(const QString& folder) {
    const QTemporaryDir dir(folder + "/mp3rip-bench-XXXXXX");
    require(dir.isValid(), "cannot create the bench folder");
    const QString cue = writeImage(dir);
    const QDir ours(dir.filePath("ours")), theirs(dir.filePath("theirs"));
    require(QDir().mkpath(ours.path()) && QDir().mkpath(theirs.path()),
            "cannot create the output folders");
    const QStringList quelta{QStringLiteral(QUELTA_CLI),
                             "-q",
                             "cd",
                             "rip",
                             cue,
                             "--to",
                             "mp3",
                             "--on-exist",
                             "overwrite",
                             "--out-dir",
                             ours.path()};
    // Each side keeps its own best, so the two best times can come from different rounds.
    double best = 1e300, bestReference = 1e300;
    for (int i = 0; i < Runs; ++i) {
        // Ours runs first in each round, then the reference, taking turns three times; overwrite
        // lets every round replace the last round's MP3s.
        best = std::min(best, measure(quelta).wall);
        bestReference = std::min(bestReference, reference(cue, theirs));
    }
    // The output is checked only once, after the last run: exactly five MP3s and no intermediate
    // WAV.
    require(ours.entryList({"*.mp3"}, QDir::Files).size() == Tracks &&
                ours.entryList({"*.wav"}, QDir::Files).isEmpty(),
            "the rip did not leave exactly its MP3s");
    std::printf("rip to MP3, ten minutes in %d tracks, best of %d: quelta cd rip --to mp3 %.2f s; "
                "cd-paranoia -Z then lame -b 128, track after track, %.2f s\n  ratio %.3f "
                "(below 1: reading overlaps encoding)\n",
                Tracks, Runs, best, bestReference, best / bestReference);
}
} // namespace

// Usage: mp3rip-bench [folder for the files, default the temporary folder]
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return runBenchmark("mp3rip-bench", [&] {
        // The first argument, if given, sets where the temporary bench folder goes.
        run(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath());
        return 0;
    });
}
