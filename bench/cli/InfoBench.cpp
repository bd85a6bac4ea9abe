// `quelta info --json` over 10,000 MP3 files, with one job and with two,
// against `mp3info -x` over the same files, in one run: one process each over all the files, its
// output thrown away, best of three after a warm-up run of each that brings the files into the
// cache. The files are one LAME file copied, each with an ID3v1 tag of its own.
//
//   info-bench [count]   makes `count` files (10000) and compares
#include "BenchMain.h"
#include "ProcessTiming.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

constexpr int Runs = 3;

void require(bool condition, const QString& what) {
    if (!condition)
        throw std::runtime_error(what.toStdString());
}

// An ID3v1 tag whose title and artist name the file's number.
QByteArray id3v1Tag(int number) {
    const auto field = [](const QString& text) {
        return text.toLatin1().leftJustified(30, '\0', true);
    };
    return "TAG" + field(QStringLiteral("Title %1").arg(number)) +
           field(QStringLiteral("Artist %1").arg(number % 97)) + field(QStringLiteral("Album")) +
           QByteArray::number(1950 + number % 70) + field(QStringLiteral("Comment")) +
           char(number % 80);
}

QStringList makeFiles(const QString& folder, int count) {
    const QString tone = folder + "/tone.wav";
    const QString original = folder + "/original.mp3";
    measure({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "3", "sine", "440"});
    measure({"lame", "--quiet", "-b", "128", tone, original});
    QFile source(original);
    require(source.open(QIODevice::ReadOnly), "cannot read " + original);
    const QByteArray audio = source.readAll();
    QStringList files;
    for (int number = 0; number < count; ++number) {
        files.append(QStringLiteral("%1/%2.mp3").arg(folder).arg(number, 5, 10, QLatin1Char('0')));
        QFile file(files.last());
        require(file.open(QIODevice::WriteOnly) && file.write(audio + id3v1Tag(number)) > 0,
                "cannot write " + files.last());
    }
    return files;
}

// The best wall and processor times of `Runs` runs, after one that is not
// counted. The processor time shows the work where a busy machine blurs the
// wall time.
Usage bestTime(const QStringList& command) {
    measure(command);
    Usage best{1e9, 1e9, 0};
    for (int round = 0; round < Runs; ++round) {
        const Usage usage = measure(command);
        best = {std::min(best.wall, usage.wall), std::min(best.cpu, usage.cpu)};
    }
    return best;
}

void report(int count, const char* what, const Usage& ours, const Usage& reference,
            const char* goal) {
    std::printf("%d files: quelta info --json %s %.3f s (processor %.3f s), mp3info -x %.3f s "
                "(processor %.3f s), ratio %.2f (processor %.2f; goal: %s)\n",
                count, what, ours.wall, ours.cpu, reference.wall, reference.cpu,
                ours.wall / reference.wall, ours.cpu / reference.cpu, goal);
}

int compare(int count) {
    QTemporaryDir folder;
    require(folder.isValid(), "cannot make a temporary folder");
    const QStringList files = makeFiles(folder.path(), count);
    const QStringList ours{QUELTA_CLI, "--json", "info"};
    const Usage oneJob = bestTime(ours + QStringList{"--jobs", "1"} + files);
    const Usage twoJobs = bestTime(ours + QStringList{"--jobs", "2"} + files);
    const Usage reference = bestTime(QStringList{"mp3info", "-x"} + files);
    report(count, "--jobs 1", oneJob, reference, "at most 1.0");
    report(count, "--jobs 2", twoJobs, reference, "at most 0.5 on two cores");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    return runBenchmark("info-bench", [&] {
        return compare(arguments.isEmpty() ? 10000 : arguments.first().toInt());
    });
}
