// Opening MP3 files and reading every tag and header value through the
// component, next to `mp3info -x` on the same files in the same run. Each side
// is one process over all the files (this program runs itself for ours), its
// output thrown away, timed from start to exit, best of three after a warm-up
// run of each that brings the files into the cache.
//
//   tags-bench [count]        makes `count` files (10000) and compares
//   tags-bench --read FILE... prints each file's values, as mp3info -x does
#include "BenchMain.h"
#include "core/tags/Mp3Info.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

constexpr int Runs = 3;

void require(bool condition, const QString& what) {
    if (!condition)
        throw std::runtime_error(what.toStdString());
}

void run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    require(process.waitForStarted(-1) && process.waitForFinished(-1) &&
                process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
            program + " failed: " + QString::fromLocal8Bit(process.readAllStandardError()));
}

// Seconds for the best of `Runs` runs, after one that is not counted.
double bestTime(const QString& program, const QStringList& arguments) {
    run(program, arguments);
    double best = 1e9;
    for (int round = 0; round < Runs; ++round) {
        QElapsedTimer timer;
        timer.start();
        run(program, arguments);
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

// A few kinds of tagged MP3 files, copied round until there are `count`.
QStringList makeFiles(const QString& folder, int count) {
    const QString tone = folder + "/tone.wav";
    run("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "0.5", "sine", "440"});
    const QList<QStringList> kinds{
        {"-b", "128", "--id3v1-only", "--ta", "Artist", "--tt", "Title", "--tg", "17"},
        {"-b", "64", "-m", "m", "--id3v1-only", "--ta", "Mono", "--tn", "3"},
        {"-b", "32", "--resample", "22.05", "--id3v1-only", "--tt", "Low rate"},
        {"-b", "192", "-p", "-c", "--add-id3v2", "--ta", "Both tags", "--tl", "Album"},
        {"-b", "160", "-o", "--id3v1-only", "--tc", "Not original", "--ty", "1999"},
    };
    QStringList originals;
    for (const QStringList& options : kinds) {
        originals.append(QStringLiteral("%1/kind%2.mp3").arg(folder).arg(originals.size()));
        run("lame", QStringList{"--quiet"} + options + QStringList{tone, originals.last()});
    }
    QStringList files;
    for (int number = 0; number < count; ++number) {
        files.append(QStringLiteral("%1/%2.mp3").arg(folder).arg(number, 5, 10, QLatin1Char('0')));
        require(QFile::copy(originals[number % originals.size()], files.last()),
                "cannot copy to " + files.last());
    }
    return files;
}

int readAll(const QStringList& files) {
    QTextStream out(stdout);
    Mp3Info info;
    for (const QString& file : files) {
        info.resetFile();
        info.openFile(file);
        out << file << '|' << info.artist() << '|' << info.album() << '|' << info.title() << '|'
            << info.year() << '|' << info.comment() << '|' << info.genreName(info.genre()) << '|'
            << info.bitRate() << '|' << info.sampleFrequency() << '|' << info.layer() << '|'
            << info.copyrighted() << info.errorProtected() << info.stereo() << info.original()
            << '\n';
    }
    return 0;
}

int compare(int count) {
    QTemporaryDir folder;
    require(folder.isValid(), "cannot make a temporary folder");
    const QStringList files = makeFiles(folder.path(), count);
    const double ours =
        bestTime(QCoreApplication::applicationFilePath(), QStringList{"--read"} + files);
    const double reference = bestTime("mp3info", QStringList{"-x"} + files);
    std::printf("%d files: component %.3f s, mp3info -x %.3f s, ratio %.2f (goal: at most 1.0)\n",
                count, ours, reference, ours / reference);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    return runBenchmark("tags-bench", [&] {
        if (arguments.value(0) == "--read")
            return readAll(arguments.mid(1));
        return compare(arguments.isEmpty() ? 10000 : arguments.first().toInt());
    });
}
