// Decoding and encoding a ten-minute stereo file through the real components,
// each next to its reference tool in the same run: `mpg123 -w` and
// `lame --noreplaygain -b 128` (the encoder both serially, one LAME instance,
// and in chunks on every core). Every conversion is a whole process (this
// program runs itself for ours), timed from spawn to exit, best of three.
// Ours flushes its output to disk before the output takes the target's name,
// so each reference is also timed with that flush added. Then the peak memory of converting a
// sixty-minute file next to that of a one-minute file.
#include "BenchMain.h"
#include "ProcessTiming.h"
#include "core/audio/LameEncoder.h"
#include "core/audio/Mpg123Decoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {
constexpr int Runs = 3;

void require(bool condition, const std::string& what) {
    if (!condition)
        throw std::runtime_error(what);
}

// The peak resident memory of this process, in MB. (A spawned child's
// ru_maxrss would include the parent's, which it shares until exec.)
double peakMemoryMb() {
    QFile status("/proc/self/status");
    require(status.open(QIODevice::ReadOnly), "cannot read /proc/self/status");
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    throw std::runtime_error("no VmHWM in /proc/self/status");
}

// Ours, run as a child that reports its peak memory.
double oursPeakMemoryMb(const QStringList& command) {
    QProcess child;
    child.start(command.first(), command.mid(1));
    require(child.waitForFinished(-1) && child.exitStatus() == QProcess::NormalExit &&
                child.exitCode() == 0,
            command.join(' ').toStdString() + " failed");
    return child.readAllStandardOutput().trimmed().toDouble();
}

// Child mode: one conversion through the real component, to its end.
int convertOnce(const QString& kind, const QString& source, const QString& target) {
    Mpg123Decoder decoder;
    const ChunkOptions serially{1e9, 0, ChunkOptions{}.overlap};
    LameEncoder encoder(nullptr, kind == "encode-serially" ? serially : ChunkOptions{});
    const auto fail = [](const QString& reason) {
        std::fprintf(stderr, "%s\n", qPrintable(reason));
        QCoreApplication::exit(1);
    };
    QObject::connect(&decoder, &Mp3Play::decodeProgress, [&](int position) {
        if (position == decoder.progressTotal())
            QCoreApplication::exit(0);
    });
    QObject::connect(&encoder, &Mp3Enc::encodeProgress, [&](int position) {
        if (position == encoder.frameCount())
            QCoreApplication::exit(0);
    });
    QObject::connect(&decoder, &Mp3Play::failed, fail);
    QObject::connect(&encoder, &Mp3Enc::failed, fail);
    if (kind == "decode") {
        decoder.setFiles(source, target);
        decoder.startDecoding();
    } else {
        encoder.setFiles(source, target);
        encoder.startEncoding();
    }
    const int status = QCoreApplication::exec();
    std::printf("%.1f\n", peakMemoryMb());
    return status;
}

class Bench {
  public:
    explicit Bench(const QString& folder) : dir_(folder + "/convert-bench-XXXXXX") {
        require(dir_.isValid(), "cannot create the bench folder");
    }

    QString path(const QString& name) const { return dir_.filePath(name); }

    QStringList ours(const QString& kind, const QString& source, const QString& target) const {
        return {QCoreApplication::applicationFilePath(), "--convert", kind, source, target};
    }

    // Best of `Runs` for ours and the reference, taken in turns. Ours flushes
    // its output to disk before giving it the target's name; the reference is
    // also shown with that flush added, for the same work done.
    void compare(const char* what, const QStringList& ours, const char* referenceName,
                 const QStringList& reference, const QString& ourTarget,
                 const QString& referenceTarget, double goal) const {
        Usage best{1e300, 1e300}, bestReference{1e300, 1e300};
        double bestFlushed = 1e300;
        for (int run = 0; run < Runs; ++run) {
            const Usage mine = measure(ours);
            const Usage theirs = measure(reference);
            const double flushed = theirs.wall + flushSeconds(referenceTarget);
            best = {std::min(best.wall, mine.wall), std::min(best.cpu, mine.cpu)};
            bestReference = {std::min(bestReference.wall, theirs.wall),
                             std::min(bestReference.cpu, theirs.cpu)};
            bestFlushed = std::min(bestFlushed, flushed);
        }
        require(QFileInfo(ourTarget).size() == QFileInfo(referenceTarget).size(),
                std::string(what) + ": the outputs differ in size");
        std::printf("  %s: ours %.2f s (cpu %.2f s), %s %.2f s (cpu %.2f s, %.2f s with its "
                    "output flushed)\n"
                    "    ratio %.3f, cpu %.3f, against the flushed output %.3f (goal <= %.2f)\n",
                    what, best.wall, best.cpu, referenceName, bestReference.wall, bestReference.cpu,
                    bestFlushed, best.wall / bestReference.wall, best.cpu / bestReference.cpu,
                    best.wall / bestFlushed, goal);
    }

    void peakMemory(const char* what, const QString& kind, const QString& oneMinute,
                    const QString& sixtyMinutes) const {
        const double oneMinutePeak = oursPeakMemoryMb(ours(kind, oneMinute, path("memory-1")));
        const double sixtyMinutePeak =
            oursPeakMemoryMb(ours(kind, sixtyMinutes, path("memory-60")));
        std::printf("  peak memory, %s: 1 minute %.1f MB, 60 minutes %.1f MB, "
                    "difference %.1f MB (goal <= 10 MB)\n",
                    what, oneMinutePeak, sixtyMinutePeak, sixtyMinutePeak - oneMinutePeak);
        QFile::remove(path("memory-1"));
        QFile::remove(path("memory-60"));
    }

  private:
    QTemporaryDir dir_;
};

void tool(const QStringList& command) {
    measure(command);
}

void run(const QString& folder) {
    Bench bench(folder);
    const auto sox = [&](const QString& name, const QString& seconds) {
        tool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", bench.path(name), "synth", seconds,
              "pinknoise", "sine", "440"});
        return bench.path(name);
    };
    const QString tenWav = sox("ten.wav", "600");
    const QString tenMp3 = bench.path("ten.mp3");
    tool({"lame", "--quiet", "--noreplaygain", "-b", "128", tenWav, tenMp3});

    std::printf("convert: ten minutes of 44.1 kHz stereo, best of %d runs, whole processes\n",
                Runs);
    bench.compare("decode", bench.ours("decode", tenMp3, bench.path("ours.wav")), "mpg123 -w",
                  {"mpg123", "-q", "-w", bench.path("mpg123.wav"), tenMp3}, bench.path("ours.wav"),
                  bench.path("mpg123.wav"), 1.05);
    const QStringList lame{"lame", "--noreplaygain",      "-b", "128", "--quiet",
                           tenWav, bench.path("lame.mp3")};
    bench.compare(
        "encode, serially", bench.ours("encode-serially", tenWav, bench.path("serial.mp3")),
        "lame --noreplaygain -b 128", lame, bench.path("serial.mp3"), bench.path("lame.mp3"), 1.05);
    bench.compare(
        "encode, in chunks on every core", bench.ours("encode", tenWav, bench.path("ours.mp3")),
        "lame --noreplaygain -b 128", lame, bench.path("ours.mp3"), bench.path("lame.mp3"), 0.6);
    for (const char* name : {"ten.wav", "ours.wav", "mpg123.wav"})
        QFile::remove(bench.path(name));

    // A minute of MP3 without an information frame, and sixty of them in a row.
    const QString oneWav = sox("one.wav", "60");
    const QString oneMp3 = bench.path("one.mp3");
    tool({"lame", "--quiet", "-t", "-b", "128", oneWav, oneMp3});
    QFile one(oneMp3);
    QFile sixty(bench.path("sixty.mp3"));
    require(one.open(QIODevice::ReadOnly) && sixty.open(QIODevice::WriteOnly),
            "cannot make the sixty-minute MP3");
    const QByteArray minute = one.readAll();
    for (int i = 0; i < 60; ++i)
        sixty.write(minute);
    sixty.close();
    bench.peakMemory("decode", "decode", oneMp3, sixty.fileName());
    bench.peakMemory("encode", "encode", oneWav, sox("sixty.wav", "3600"));
}
} // namespace

// Usage: convert-bench [folder for the files, default the temporary folder]
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 5 && arguments[1] == "--convert")
        return convertOnce(arguments[2], arguments[3], arguments[4]);
    return runBenchmark("convert-bench", [&] {
        run(arguments.size() > 1 ? arguments[1] : QDir::tempPath());
        return 0;
    });
}
