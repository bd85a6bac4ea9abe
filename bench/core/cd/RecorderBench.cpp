// Writing a ten-minute disc image through the disc-image recorder, next to
// `sox` concatenating the same WAV files into raw 16-bit samples (the floor:
// the same bytes read and written), best of three runs taken in turns. Ours
// flushes its files to disk before they get their names, so the reference is
// also shown with its output flushed.
#include "BenchMain.h"
#include "core/cd/DiscImageRecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace {
constexpr int Runs = 3;
constexpr int Tracks = 5; // two minutes each

void require(bool condition, const std::string& what) {
    if (!condition)
        throw std::runtime_error(what);
}

double seconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

void tool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    require(process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
                process.exitCode() == 0,
            (program + ' ' + arguments.join(' ')).toStdString() + " failed");
}

class Quiet : public WriteProgress {
  public:
    void trackStarted(int) override {}
    void trackPercent(int) override {}
    void fixating() override {}
    bool stopRequested() const override { return false; }
};

// One image of the WAVs, as the writer makes it: each file checked, then
// written. Returns the seconds taken and leaves the image's sheet in `cue`.
double ours(const QString& folder, const QStringList& wavs, QString& cue) {
    QElapsedTimer timer;
    timer.start();
    QList<WriterTrack> tracks;
    for (const QString& wav : wavs)
        tracks << acceptWriterTrack(wav);
    DiscImageRecorder images([folder] { return folder; });
    WriteOptions options;
    options.testMode = false;
    Quiet quiet;
    cue = images.prepare(tracks, {}, options)(quiet);
    return seconds(timer);
}

// sox concatenating the WAVs into raw samples; `flushed` adds writing them
// out to disk.
double reference(const QStringList& wavs, const QString& raw, double& flushed) {
    QElapsedTimer timer;
    timer.start();
    tool("sox", wavs + QStringList{"-t", "raw", "-e", "signed", "-b", "16", raw});
    const double plain = seconds(timer);
    QFile file(raw);
    require(file.open(QIODevice::ReadOnly), "cannot open the raw output");
    fdatasync(file.handle());
    flushed = seconds(timer);
    return plain;
}

void run(const QString& base) {
    QTemporaryDir dir(base + "/recorder-bench-XXXXXX");
    require(dir.isValid(), "cannot create the bench folder");
    QStringList wavs;
    for (int i = 1; i <= Tracks; ++i) {
        wavs << dir.filePath(QStringLiteral("track%1.wav").arg(i));
        // an odd length, so that every track ends in a padded sector
        tool("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", wavs.last(), "synth",
                     QString::number(120 + i * 0.37), "pinknoise"});
    }
    const QString images = dir.filePath("images");
    const QString raw = dir.filePath("reference.raw");
    double best = 1e300, bestReference = 1e300, bestFlushed = 1e300;
    for (int i = 0; i < Runs; ++i) {
        QString cue;
        best = std::min(best, ours(images, wavs, cue));
        const QString bin = cue.chopped(4) + ".bin";
        double flushed = 0;
        bestReference = std::min(bestReference, reference(wavs, raw, flushed));
        bestFlushed = std::min(bestFlushed, flushed);
        // The same samples, plus at most a sector of padding per track.
        const qint64 padding = QFileInfo(bin).size() - QFileInfo(raw).size();
        require(padding >= 0 && padding < Tracks * 2352, "the image does not hold the samples");
        require(QFile::remove(cue) && QFile::remove(bin) && QFile::remove(raw),
                "cannot remove the outputs");
    }
    std::printf("ten-minute disc image (%d tracks): ours %.3f s; sox to raw samples %.3f s, "
                "%.3f s with its output flushed\n"
                "  ratio %.3f, against the flushed output %.3f (goal <= 1.2)\n",
                Tracks, best, bestReference, bestFlushed, best / bestReference, best / bestFlushed);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return runBenchmark("recorder-bench", [&] {
        run(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath());
        return 0;
    });
}
