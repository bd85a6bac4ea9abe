// Reading one ten-minute track from a CUE/BIN disc image through the real
// reader, next to cd-paranoia in the same run: plainly, as the reader reads
// images, against `cd-paranoia -Z` (paranoia off), and through full paranoia,
// as it reads drives, against plain `cd-paranoia`. Every read is a whole
// process (this program runs itself for ours), timed from spawn to exit, in
// 21 runs taken in turns. Ours syncs its WAV file to disk before it takes the
// target's name, so cd-paranoia is also shown with that flush added. Last,
// `quelta cd rip --cue --log` (the checksums taken while reading, the sheet
// and the log written beside the track) against `cd-paranoia -Z` and against
// the reader's plain read.
#include "BenchMain.h"
#include "ProcessTiming.h"
#include "core/cd/CdioReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

namespace {
constexpr int Runs = 21;
constexpr int SectorBytes = 2352;

void require(bool condition, const std::string& what) {
    if (!condition)
        throw std::runtime_error(what);
}

// Child mode: one read of track 1 of `cue` through the real reader, to its end.
int ripOnce(const QString& reading, const QString& cue, const QString& target) {
    CdioReader reader(reading == "verified" ? CdioReader::ImageReading::Verified
                                            : CdioReader::ImageReading::Plain);
    qputenv("QUELTA_CD_IMAGES", QFile::encodeName(cue));
    if (reader.initAspi() != 0)
        return 1;
    reader.selectDrive(reader.driveCount()); // the image comes after any drive
    QObject::connect(&reader, &ACD::ripDone, [](const QString& failure) {
        if (!failure.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(failure));
        QCoreApplication::exit(failure.isEmpty() ? 0 : 1);
    });
    reader.ripTrack(1, target);
    return QCoreApplication::exec();
}

// A one-track image of ten minutes of noise, its last sector not full.
QString writeImage(const QTemporaryDir& dir) {
    const qint64 bytes = qint64{600} * 44100 * 4 + 4 * 7;
    const qint64 sectors = (bytes + SectorBytes - 1) / SectorBytes;
    QFile bin(dir.filePath("ten.bin"));
    require(bin.open(QIODevice::WriteOnly), "cannot write the image");
    std::mt19937 noise(5);
    QByteArray block(SectorBytes * 75, Qt::Uninitialized);
    for (qint64 written = 0; written < sectors * SectorBytes; written += block.size()) {
        for (char& byte : block)
            byte = static_cast<char>(noise());
        const qint64 size = std::min<qint64>(block.size(), sectors * SectorBytes - written);
        if (written + size > bytes) // zeros after the samples, to the end of the sector
            block.fill('\0', size).resize(block.size());
        require(bin.write(block.constData(), size) == size, "cannot write the image");
    }
    QFile cue(dir.filePath("ten.cue"));
    require(cue.open(QIODevice::WriteOnly) &&
                cue.write("FILE \"ten.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n") > 0,
            "cannot write the sheet");
    return cue.fileName();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Each run times ours and the reference back to back; the ratios are the
// medians of the runs' own ratios. A read takes under a tenth of a second,
// and on a shared machine single runs vary by 10 to 20 %: the best runs of
// each side can come from different moments, each run's pair from one.
void compare(const char* what, const QStringList& ours, const QString& ourTarget,
             const char* referenceName, const QStringList& reference,
             const QString& referenceTarget) {
    Usage best{1e300, 1e300}, bestReference{1e300, 1e300};
    std::vector<double> wallRatios, cpuRatios, flushedRatios;
    for (int run = 0; run < Runs; ++run) {
        const Usage mine = measure(ours);
        const Usage theirs = measure(reference);
        const double flushed = theirs.wall + flushSeconds(referenceTarget);
        best = {std::min(best.wall, mine.wall), std::min(best.cpu, mine.cpu)};
        bestReference = {std::min(bestReference.wall, theirs.wall),
                         std::min(bestReference.cpu, theirs.cpu)};
        wallRatios.push_back(mine.wall / theirs.wall);
        cpuRatios.push_back(mine.cpu / theirs.cpu);
        flushedRatios.push_back(mine.wall / flushed);
    }
    // The samples end both files; ours can carry the track's names before them.
    QFile a(ourTarget), b(referenceTarget);
    require(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly),
            std::string(what) + ": cannot read the WAV files");
    const QByteArray ourFile = a.readAll(), theirFile = b.readAll();
    const qsizetype samples = theirFile.size() - 44;
    require(ourFile.right(samples) == theirFile.right(samples),
            std::string(what) + ": the samples differ");
    std::printf("  %s: best runs ours %.3f s (cpu %.3f s), %s %.3f s (cpu %.3f s)\n    ratio "
                "%.3f, cpu %.3f, against the flushed output %.3f (ratio of the best runs "
                "%.3f)\n",
                what, best.wall, best.cpu, referenceName, bestReference.wall, bestReference.cpu,
                median(wallRatios), median(cpuRatios), median(flushedRatios),
                best.wall / bestReference.wall);
}

void run(const QString& folder) {
    const QTemporaryDir dir(folder + "/rip-bench-XXXXXX");
    require(dir.isValid(), "cannot create the bench folder");
    const QString cue = writeImage(dir);
    const QString self = QCoreApplication::applicationFilePath();
    const auto ours = [&](const QString& reading, const QString& target) {
        return QStringList{self, "--rip", reading, cue, dir.filePath(target)};
    };
    // -c: the image's samples are little-endian; a guess from noise can be wrong.
    const auto paranoia = [&](const QStringList& options, const QString& target) {
        return QStringList{"cd-paranoia", "-q", "-c"} + options +
               QStringList{"-d", cue, "-w", "1", dir.filePath(target)};
    };
    std::printf("rip: one ten-minute track from a CUE/BIN image, whole processes, %d runs "
                "taken in turns; ratios are the medians of the runs' own\n",
                Runs);
    compare("plain (goal <= 1.0)", ours("plain", "plain.wav"), dir.filePath("plain.wav"),
            "cd-paranoia -Z", paranoia({"-Z"}, "z.wav"), dir.filePath("z.wav"));
    const QString checked = dir.filePath("checked");
    require(QDir().mkpath(checked), "cannot create the folder of the checked rip");
    const QStringList quelta{QStringLiteral(QUELTA_CLI),
                             "cd",
                             "rip",
                             cue,
                             "--cue",
                             "--log",
                             "--on-exist",
                             "overwrite",
                             "--out-dir",
                             checked,
                             "-o",
                             "q.wav"};
    compare("checksums, CUE and log", quelta, checked + "/q.wav", "cd-paranoia -Z",
            paranoia({"-Z"}, "z.wav"), dir.filePath("z.wav"));
    compare("checksums, CUE and log, against the plain read (goal <= 1.05)", quelta,
            checked + "/q.wav", "the reader's plain read", ours("plain", "plain.wav"),
            dir.filePath("plain.wav"));
    compare("full paranoia (goal <= 1.05)", ours("verified", "full.wav"), dir.filePath("full.wav"),
            "cd-paranoia", paranoia({}, "paranoia.wav"), dir.filePath("paranoia.wav"));
}
} // namespace

// Usage: rip-bench [folder for the files, default the temporary folder]
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 5 && arguments[1] == "--rip")
        return ripOnce(arguments[2], arguments[3], arguments[4]);
    return runBenchmark("rip-bench", [&] {
        run(arguments.size() > 1 ? arguments[1] : QDir::tempPath());
        return 0;
    });
}
