// The batch layer of `quelta` on two cores, next to GNU parallel driving the
// reference tools over the same files in the same run: encoding 40 one-minute
// WAV files (against `parallel -j 2 lame --noreplaygain -b 128`), decoding the
// 40 MP3 files (against `parallel -j 2 mpg123 -w`), and the cost per file and
// peak memory of `quelta info --json -r` over 10,000 and 100,000 files. Whole
// processes, best of the rounds, the two sides taken in turns.
//
//   batch-bench [folder, default the temporary folder] [rounds, default 2]
#include "BenchMain.h"
#include "ProcessTiming.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr int Files = 40;

void require(bool condition, const QString& what) {
    if (!condition)
        throw std::runtime_error(what.toStdString());
}

QString quelta() {
    return QStringLiteral(QUELTA_CLI);
}

// Four minutes of pink noise at different levels, copied round to 40 files.
QStringList makeWavs(const QString& folder) {
    QDir().mkpath(folder);
    QStringList sources;
    for (int kind = 0; kind < 4; ++kind) {
        sources.append(QStringLiteral("%1/kind%2.wav").arg(folder).arg(kind));
        measure({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", sources.last(), "synth", "60",
                 "pinknoise", "vol", QString::number(0.2 + 0.15 * kind)});
    }
    QStringList wavs;
    for (int i = 0; i < Files; ++i) {
        wavs.append(QStringLiteral("%1/%2.wav").arg(folder).arg(i, 2, 10, QLatin1Char('0')));
        require(QFile::copy(sources[i % 4], wavs.last()), "cannot copy " + wavs.last());
    }
    for (const QString& source : sources)
        QFile::remove(source);
    return wavs;
}

// Best wall time of `rounds` runs of each command, taken in turns; `clear`
// empties the output folders before every run.
std::pair<double, double> bestOfTurns(int rounds, const QStringList& ours,
                                      const QStringList& reference,
                                      const std::function<void()>& clear) {
    double best[2] = {1e9, 1e9};
    for (int round = 0; round < rounds; ++round)
        for (int side = 0; side < 2; ++side) {
            clear();
            best[side] = std::min(best[side], measure(side == 0 ? ours : reference).wall);
        }
    return {best[0], best[1]};
}

void emptyFolder(const QString& folder) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

void conversions(const QString& root, int rounds) {
    const QStringList wavs = makeWavs(root + "/wav");
    const QString ourMp3 = root + "/ours-mp3", theirMp3 = root + "/lame-mp3";
    const auto [encode, lame] = bestOfTurns(
        rounds, QStringList{quelta(), "-q", "encode", "--jobs", "2", "--out-dir", ourMp3} + wavs,
        QStringList{"parallel", "-j", "2", "lame", "--quiet", "--noreplaygain", "-b", "128", "{}",
                    theirMp3 + "/{/.}.mp3", ":::"} +
            wavs,
        [&] {
            emptyFolder(ourMp3);
            emptyFolder(theirMp3);
        });
    std::printf("encode %d x 60 s WAV: quelta --jobs 2 %.2f s, parallel -j 2 lame %.2f s, "
                "ratio %.2f (goal: at most 0.95)\n",
                Files, encode, lame, encode / lame);

    QStringList mp3s;
    for (const QString& wav : wavs)
        mp3s.append(theirMp3 + '/' + QFileInfo(wav).completeBaseName() + ".mp3");
    const QString ourWav = root + "/ours-wav", theirWav = root + "/mpg123-wav";
    const auto [decode, mpg123] = bestOfTurns(
        rounds, QStringList{quelta(), "-q", "decode", "--jobs", "2", "--out-dir", ourWav} + mp3s,
        QStringList{"parallel", "-j", "2", "mpg123", "-q", "-w", theirWav + "/{/.}.wav", "{}",
                    ":::"} +
            mp3s,
        [&] {
            emptyFolder(ourWav);
            emptyFolder(theirWav);
        });
    std::printf("decode %d x 60 s MP3: quelta --jobs 2 %.2f s, parallel -j 2 mpg123 -w %.2f s, "
                "ratio %.2f (goal: at most 0.95)\n",
                Files, decode, mpg123, decode / mpg123);
    QDir(root).removeRecursively();
}

// `count` names for one small MP3 (hard links, a copy for every 50,000 as a
// file takes at most 65,000: the files cost no room), a thousand to a folder.
void makeTree(const QString& root, const QString& mp3, int count) {
    for (int i = 0; i < count; ++i) {
        const QString source = QStringLiteral("%1-%2").arg(mp3).arg(i / 50000);
        require(QFile::exists(source) || QFile::copy(mp3, source), "cannot copy to " + source);
        const QString folder =
            QStringLiteral("%1/%2").arg(root).arg(i / 1000, 3, 10, QLatin1Char('0'));
        if (i % 1000 == 0)
            QDir().mkpath(folder);
        const QString link =
            QStringLiteral("%1/%2.mp3").arg(folder).arg(i, 6, 10, QLatin1Char('0'));
        require(QFile::exists(link) ||
                    ::link(QFile::encodeName(source), QFile::encodeName(link)) == 0,
                "cannot link " + link);
    }
}

void scaling(const QString& root) {
    QDir().mkpath(root);
    const QString tone = root + "/tone.wav", mp3 = root + "/one.mp3";
    measure(
        {"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "0.5", "sine", "440"});
    measure({"lame", "--quiet", "--ta", "Artist", "--tt", "Title", tone, mp3});
    for (const int count : {10000, 100000}) {
        const QString tree = QStringLiteral("%1/tree%2").arg(root).arg(count);
        makeTree(tree, mp3, count);
        const QStringList command{quelta(), "--json", "info", "--jobs", "2", "-r", tree};
        measure(command); // into the cache
        Usage best{1e9, 0, 0};
        for (int round = 0; round < 3; ++round) {
            const Usage usage = measure(command);
            if (usage.wall < best.wall)
                best = usage;
        }
        std::printf("info --json -r, %d files: %.2f s, %.1f us per file, peak %.1f MB\n", count,
                    best.wall, best.wall * 1e6 / count, best.peakKb / 1024.0);
    }
    QDir(root).removeRecursively();
}

} // namespace

int main(int argc, char** argv) {
    return runBenchmark("batch-bench", [&] {
        QTemporaryDir scratch(argc > 1 ? QString::fromLocal8Bit(argv[1]) + "/batch-XXXXXX"
                                       : QDir::tempPath() + "/batch-XXXXXX");
        require(scratch.isValid(), "cannot make a folder to work in");
        const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
        conversions(scratch.filePath("convert"), rounds);
        scaling(scratch.filePath("scale"));
        return 0;
    });
}
