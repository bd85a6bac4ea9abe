/*
 * Checks the MP3 decoder and encoder components against the command-line tools that make reference
 * audio. initTestCase builds the shared fixtures once with sox and lame, and init gives every test
 * and data row a fresh output folder. The Conversion helper wraps one real decoder or encoder,
 * connects to its progress and failure signals, and records each reported position together with
 * the target's size at that moment. Tests start a conversion, spin the event loop until it
 * completes or fails, then compare samples, bytes, failure messages and the folder's contents.
 * readPcm and toneFrequency turn a written WAV back into samples and a measured pitch.
 */
#include "core/audio/LameEncoder.h"
#include "core/audio/Mpg123Decoder.h"
#include "core/audio/WavWriter.h"
#include "support/FileSizeLimit.h"
#include "support/Mp3Fixtures.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sndfile.h>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

namespace {

// A WAV file's samples as libsndfile reads them.
struct Pcm {
    int sampleRate = 0;
    int channels = 0;
    std::vector<short> samples;
    // Samples are interleaved, so the frame count is the sample count over the channels: 88200
    // stereo samples are 44100 frames.
    qint64 frames() const { return static_cast<qint64>(samples.size()) / channels; }
};

// Reads through libsndfile as 16-bit shorts whatever the file's own sample format, and throws if
// the file cannot be opened so the test stops with the path in the message.
Pcm readPcm(const QString& path) {
    SF_INFO info{};
    // encodeName gives the local 8-bit file name encoding, so paths with non-ASCII characters open
    // too.
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        throw std::runtime_error("cannot read " + path.toStdString());
    Pcm pcm{info.samplerate, info.channels,
            std::vector<short>(static_cast<size_t>(info.frames * info.channels))};
    sf_readf_short(file, pcm.samples.data(), info.frames);
    sf_close(file);
    return pcm;
}

// The frequency of the first channel, from the zero crossings of its middle
// half (away from the encoder's fade in and out).
double toneFrequency(const Pcm& pcm) {
    // Worked example: 2 s at 32000 Hz is 64000 frames, so first is 16000, last is 48000 and the
    // span is 32000 frames, one second.
    const qint64 first = pcm.frames() / 4;
    const qint64 last = pcm.frames() * 3 / 4;
    int crossings = 0;
    // The loop starts one past first so that the previous frame is still inside the measured span.
    for (qint64 frame = first + 1; frame < last; ++frame) {
        // Multiplying by the channel count picks the first channel of each interleaved frame.
        const short before = pcm.samples[(frame - 1) * pcm.channels];
        const short now = pcm.samples[frame * pcm.channels];
        // A crossing is a change of sign, with zero counted as positive.
        crossings += (before < 0) != (now < 0);
    }
    // A sine crosses zero twice per cycle: 880 crossings over that one second give 440 Hz.
    return crossings / 2.0 / (static_cast<double>(last - first) / pcm.sampleRate);
}

// Hidden and system entries are listed too, so a leftover temporary or partial file still shows
// up; only "." and ".." are left out.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// One real component, decoder or encoder, with everything it reported.
class Conversion {
  public:
    // Any kind other than "decode" builds an encoder. The lambdas capture this, and the components
    // are owned members, so their connections end when the Conversion is destroyed.
    explicit Conversion(const QString& kind) {
        if (kind == "decode") {
            decoder_ = std::make_unique<Mpg123Decoder>();
            QObject::connect(decoder_.get(), &Mp3Play::decodeProgress,
                             [this](int position) { record(position, decoder_->progressTotal()); });
            QObject::connect(decoder_.get(), &Mp3Play::failed,
                             [this](const QString& reason) { failures << reason; });
        } else {
            encoder_ = std::make_unique<LameEncoder>();
            QObject::connect(encoder_.get(), &Mp3Enc::encodeProgress,
                             [this](int position) { record(position, encoder_->frameCount()); });
            QObject::connect(encoder_.get(), &Mp3Enc::failed,
                             [this](const QString& reason) { failures << reason; });
        }
    }

    // The target is kept so each report can look at the file. Calling start again on the same
    // component begins a new run; restartStopsTheRunningConversion expects the old run to stop.
    void start(const QString& source, const QString& target) {
        target_ = target;
        if (decoder_) {
            decoder_->setFiles(source, target);
            decoder_->startDecoding();
        } else {
            encoder_->setFiles(source, target);
            encoder_->startEncoding();
        }
    }
    bool waitForEnd() {
        // qWaitFor spins the event loop, which delivers the component's signals; false means
        // neither completion nor failure came within 120 s.
        return QTest::qWaitFor([this] { return completed() || !failures.isEmpty(); }, 120000);
    }
    bool waitForFirstReport() {
        return QTest::qWaitFor([this] { return !positions.isEmpty(); }, 60000);
    }
    // With no reports this is false; otherwise the last position must equal the total reported
    // with it.
    bool completed() const { return !positions.isEmpty() && positions.last() == total; }

    QList<int> positions;
    QList<qint64> targetSizes; // at each report; -1 while there is no target
    QStringList failures;
    // Zero until the first report arrives.
    int total = 0;

  private:
    void record(int position, int reportedTotal) {
        positions << position;
        const QFileInfo file(target_);
        // The size is taken when the report is handled, which may be later than when it was sent.
        targetSizes << (file.exists() ? file.size() : -1);
        total = reportedTotal;
    }

    QString target_;
    std::unique_ptr<Mpg123Decoder> decoder_;
    std::unique_ptr<LameEncoder> encoder_;
};

} // namespace

class ConversionComponentsTest : public QObject {
    Q_OBJECT
  private slots:
    // Runs once, so every test and data row shares these fixtures.
    void initTestCase() {
        QVERIFY(fixtures.isValid());
        make = std::make_unique<Mp3Fixtures>(fixtures.path());
        tone = fixtures.filePath("tone.wav"); // without dither: the same samples in every run
        // A 3-second 1 kHz stereo sine at 44.1 kHz and 16 bits.
        runToolOrThrow("sox", {"-D", "-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "3",
                               "sine", "1000"});
        toneMp3 = fixtures.filePath("tone.mp3");
        // The lame tool's own 128 kbit/s encoding of the tone; encodingWritesWhatTheLameToolWrites
        // needs the component's output to match it byte for byte.
        runToolOrThrow("lame", {"--quiet", "--noreplaygain", "-b", "128", tone, toneMp3});

        // Ten minutes of MP3 for the conversions that are stopped midway: ten
        // seconds without an information frame, repeated.
        const QString piece = fixtures.filePath("piece.wav");
        runToolOrThrow(
            "sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", piece, "synth", "10", "pinknoise"});
        runToolOrThrow("lame",
                       {"--quiet", "-t", "-b", "128", piece, fixtures.filePath("piece.mp3")});
        // Sixty copies of the ten-second MP3 make the ten minutes.
        longMp3 = make->file("long.mp3", fileBytes(fixtures.filePath("piece.mp3")).repeated(60));
        longWav = fixtures.filePath("long.wav");
        // The WAV counterpart, 600 s of pink noise, which is long enough to be stopped before it
        // ends.
        runToolOrThrow("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", longWav, "synth", "600",
                               "pinknoise"});
    }

    void init() {
        // A new folder for each test function and data row, so entries() sees only what that run
        // wrote.
        out = std::make_unique<QTemporaryDir>();
        QVERIFY(out->isValid());
    }

    // Rows cover MPEG-1, MPEG-2 and MPEG-2.5 sample rates, stereo and mono, CBR and VBR.
    void decodingGivesTheSamplesOfMpg123_data() {
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QStringList>("lameOptions");
        QTest::newRow("MPEG-1, 44.1 kHz stereo, CBR") << 44100 << 2 << QStringList{"-b", "128"};
        QTest::newRow("MPEG-1, 48 kHz stereo, VBR") << 48000 << 2 << QStringList{"-V", "2"};
        QTest::newRow("MPEG-2, 22.05 kHz mono") << 22050 << 1 << QStringList{"-b", "64"};
        QTest::newRow("MPEG-2.5, 8 kHz mono") << 8000 << 1 << QStringList{"-b", "16"};
    }
    void decodingGivesTheSamplesOfMpg123() {
        QFETCH(int, sampleRate);
        QFETCH(int, channels);
        QFETCH(QStringList, lameOptions);
        const QString mp3 = make->mp3(QTest::currentDataTag() + QStringLiteral(".mp3"), lameOptions,
                                      sampleRate, channels);
        const QString reference = out->filePath("mpg123.wav");
        // mpg123's own WAV output is the reference.
        runToolOrThrow("mpg123", {"-q", "-w", reference, mp3});

        Conversion decode("decode");
        decode.start(mp3, out->filePath("ours.wav"));
        QVERIFY(decode.waitForEnd());
        QCOMPARE(decode.failures, QStringList());

        const Pcm ours = readPcm(out->filePath("ours.wav"));
        const Pcm theirs = readPcm(reference);
        QCOMPARE(ours.sampleRate, sampleRate);
        QCOMPARE(ours.channels, channels);
        QCOMPARE(ours.frames(), theirs.frames());
        // Samples must match exactly, not within a tolerance.
        QVERIFY(ours.samples == theirs.samples);
    }

    void encodingWritesWhatTheLameToolWrites() {
        const QString ours = out->filePath("ours.mp3");
        Conversion encode("encode");
        encode.start(tone, ours);
        QVERIFY(encode.waitForEnd());
        QCOMPARE(encode.failures, QStringList());

        QCOMPARE(fileBytes(ours), fileBytes(toneMp3));
        // mp3val checks the stream's structure and names its type.
        const ToolResult check = runTool("mp3val", {ours});
        QCOMPARE(check.exitCode, 0);
        QVERIFY2(check.out.contains("MPEG 1 Layer III") && check.out.contains("CBR"), check.out);
        // The only warning accepted is the one about the file carrying no tags.
        for (const QByteArray& line : check.out.split('\n'))
            QVERIFY2(!line.startsWith("WARNING") || line.endsWith("No supported tags in the file"),
                     line);
        // mp3info prints the layer and the bitrate.
        QCOMPARE(runToolOrThrow("mp3info", {"-p", "%L %r", ours}), QByteArray("III 128"));
    }

    void encodedToneDecodesBackAlike_data() {
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QStringList>("sampleFormat");
        // Rows cover each integer sample width and floating point, mono and stereo, and several
        // sample rates.
        QTest::newRow("8-bit mono 8 kHz") << 8000 << 1 << QStringList{"-b", "8"};
        QTest::newRow("16-bit mono 22.05 kHz") << 22050 << 1 << QStringList{"-b", "16"};
        QTest::newRow("16-bit stereo 32 kHz") << 32000 << 2 << QStringList{"-b", "16"};
        QTest::newRow("24-bit stereo 44.1 kHz") << 44100 << 2 << QStringList{"-b", "24"};
        QTest::newRow("32-bit stereo 48 kHz") << 48000 << 2 << QStringList{"-b", "32"};
        QTest::newRow("float stereo 44.1 kHz")
            << 44100 << 2 << QStringList{"-b", "32", "-e", "floating-point"};
    }
    void encodedToneDecodesBackAlike() {
        QFETCH(int, sampleRate);
        QFETCH(int, channels);
        QFETCH(QStringList, sampleFormat);
        const QString source = out->filePath("source.wav");
        // A 2-second 440 Hz sine in the row's format.
        runToolOrThrow("sox", QStringList{"-n", "-r", QString::number(sampleRate), "-c",
                                          QString::number(channels)} +
                                  sampleFormat + QStringList{source, "synth", "2", "sine", "440"});
        Conversion encode("encode");
        encode.start(source, out->filePath("encoded.mp3"));
        QVERIFY(encode.waitForEnd());
        QCOMPARE(encode.failures, QStringList());
        Conversion decode("decode");
        decode.start(out->filePath("encoded.mp3"), out->filePath("decoded.wav"));
        QVERIFY(decode.waitForEnd());
        QCOMPARE(decode.failures, QStringList());

        const Pcm decoded = readPcm(out->filePath("decoded.wav"));
        QCOMPARE(decoded.sampleRate, sampleRate);
        QCOMPARE(decoded.channels, channels);
        const qint64 delayAndPadding = 576 + 2 * 1152; // at most, in MPEG-1's larger frames
        // Worked example: at 32000 Hz, 2 s is 64000 frames, and 576 + 2304 = 2880, so 61120 to
        // 66880 frames pass.
        QVERIFY2(qAbs(decoded.frames() - 2 * sampleRate) <= delayAndPadding,
                 QByteArray::number(decoded.frames()));
        const double frequency = toneFrequency(decoded);
        // Within 1%, that is 4.4 Hz either side of 440.
        QVERIFY2(qAbs(frequency - 440) < 440 * 0.01, QByteArray::number(frequency));
    }

    void conversionThatCannotRunLeavesNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        // Each reason may contain %1, which stands for the output folder; the test replaces it and
        // looks for the reason as a substring of the failure.
        const auto row = [](const char* name, const char* kind, const char* source,
                            const char* target, const char* reason) {
            QTest::newRow(name) << kind << source << target << reason;
        };
        row("decode: missing source", "decode", "none.mp3", "x.wav", "Cannot read \"%1/none.mp3\"");
        row("decode: source is a folder", "decode", "folder", "x.wav",
            "Cannot read \"%1/folder\": it is a folder, not a file.");
        row("decode: source is a named pipe", "decode", "pipe", "x.wav",
            "Cannot read \"%1/pipe\": it is a named pipe, not a file.");
        row("encode: source is a named pipe", "encode", "pipe", "x.mp3",
            "Cannot read \"%1/pipe\": it is a named pipe, not a file.");
        row("decode: text file", "decode", "notes.txt", "x.wav",
            "\"%1/notes.txt\" is not an MP3 file.");
        row("decode: WAV file", "decode", "tone.wav", "x.wav",
            "\"%1/tone.wav\" is not an MP3 file.");
        // With both boxes empty the source is reported, not the target.
        row("decode: empty boxes", "decode", "", "", "No source file was given.");
        row("decode: no target", "decode", "tone.mp3", "", "No target file was given.");
        row("decode: target is the source", "decode", "tone.mp3", "tone.mp3",
            "\"%1/tone.mp3\" is the source file itself");
        row("decode: target is a folder", "decode", "tone.mp3", "folder",
            "Cannot write \"%1/folder\"");
        row("decode: target in a missing folder", "decode", "tone.mp3", "missing/x.wav",
            "Cannot write \"%1/missing/x.wav\"");
        row("encode: missing source", "encode", "none.wav", "x.mp3", "Cannot read \"%1/none.wav\"");
        row("encode: text file", "encode", "notes.txt", "x.mp3",
            "\"%1/notes.txt\" cannot be encoded");
        row("encode: MP3 file", "encode", "tone.mp3", "x.mp3", "\"%1/tone.mp3\" cannot be encoded");
        row("encode: AIFF file", "encode", "tone.aiff", "x.mp3", "it is not a WAV file.");
        row("encode: u-law samples", "encode", "ulaw.wav", "x.mp3",
            "its samples are not 8, 16, 24 or 32-bit integer or floating-point PCM.");
        row("encode: three channels", "encode", "three.wav", "x.mp3",
            "it has 3 channels; MP3 holds one or two.");
        row("encode: 96 kHz", "encode", "96k.wav", "x.mp3",
            "MP3 does not allow its sample rate of 96000 Hz.");
        row("encode: empty boxes", "encode", "", "", "No source file was given.");
        row("encode: target is the source", "encode", "tone.wav", "tone.wav",
            "\"%1/tone.wav\" is the source file itself");
        row("encode: target is a folder", "encode", "tone.wav", "folder",
            "Cannot write \"%1/folder\"");
        row("encode: target in a missing folder", "encode", "tone.wav", "missing/x.mp3",
            "Cannot write \"%1/missing/x.mp3\"");
    }
    // Every row builds all the awkward inputs, so each row finds the same folder apart from what
    // its own conversion does.
    void conversionThatCannotRunLeavesNothing() {
        QFETCH(QString, kind);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, reason);
        const QString folder = out->path();
        QVERIFY(QFile::copy(tone, out->filePath("tone.wav")));
        QVERIFY(QFile::copy(toneMp3, out->filePath("tone.mp3")));
        QVERIFY(QDir(folder).mkdir("folder"));
        // A named pipe with owner read and write permission.
        QVERIFY(mkfifo(QFile::encodeName(out->filePath("pipe")).constData(), 0600) == 0);
        Mp3Fixtures(folder).file("notes.txt", "not audio\n");
        // Each sox call writes a 0.2-second file in the given container and sample format.
        const auto sox = [&](const QStringList& arguments) {
            runToolOrThrow("sox", QStringList{"-n"} + arguments + QStringList{"synth", "0.2"});
        };
        sox({"-t", "aiff", "-r", "44100", "-c", "2", "-b", "16", out->filePath("tone.aiff")});
        sox({"-r", "8000", "-c", "1", "-e", "u-law", out->filePath("ulaw.wav")});
        sox({"-r", "44100", "-c", "3", "-b", "16", out->filePath("three.wav")});
        sox({"-r", "96000", "-c", "2", "-b", "16", out->filePath("96k.wav")});
        // The snapshot is taken after all fixtures exist, so the comparison at the end catches any
        // file added or removed.
        const QStringList before = entries(folder);
        // Only a regular file's bytes are kept; an empty result skips the check that the source is
        // unchanged.
        const QByteArray sourceBytes = QFileInfo(out->filePath(source)).isFile()
                                           ? fileBytes(out->filePath(source))
                                           : QByteArray();
        const auto path = [&](const QString& name) {
            // Empty names stay empty, so the component sees an empty box rather than the folder's
            // path.
            return name.isEmpty() ? name : out->filePath(name);
        };

        Conversion conversion(kind);
        conversion.start(path(source), path(target));
        QVERIFY(conversion.waitForEnd());

        // Exactly one failure: a second report would mean the component went on after failing.
        QCOMPARE(conversion.failures.size(), 1);
        QVERIFY2(conversion.failures[0].contains(QString(reason).replace("%1", folder)),
                 qPrintable(conversion.failures[0]));
        for (const int position : conversion.positions) // any before a failure midway
            QVERIFY(position <= conversion.total * 98 / 100);
        QCOMPARE(entries(folder), before);
        if (!sourceBytes.isEmpty())
            QCOMPARE(fileBytes(out->filePath(source)), sourceBytes);
    }

    // libmpg123 alone takes noise for frames and then fails with another
    // reason midway; the MP3 test comes first.
    void decodingRefusesNoise_data() {
        QTest::addColumn<QString>("source");
        QTest::newRow("noise WAV") << longWav;
        // Four MiB (4 << 20 = 4194304 bytes) of the noise WAV from byte 1000, which skips its
        // header.
        QTest::newRow("noise without a header")
            << make->file("noise.raw", fileBytes(longWav).sliced(1000, 4 << 20));
    }
    void decodingRefusesNoise() {
        QFETCH(QString, source);
        Conversion decode("decode");
        decode.start(source, out->filePath("noise.wav"));
        QVERIFY(decode.waitForEnd());
        // The message quotes the source path as it was given.
        QCOMPARE(decode.failures,
                 QStringList(QStringLiteral("\"%1\" is not an MP3 file.").arg(source)));
        // Not even a partial or temporary file may remain.
        QCOMPARE(entries(out->path()), QStringList());
    }

    void progressStaysAtOrBelow98UntilTheFileIsComplete_data() { kinds(); }
    void progressStaysAtOrBelow98UntilTheFileIsComplete() {
        QFETCH(QString, kind);
        Conversion conversion(kind);
        // The decoder gets the MP3 tone, and the encoder gets the WAV tone.
        conversion.start(kind == "decode" ? toneMp3 : tone, out->filePath("target"));
        QVERIFY(conversion.waitForEnd());
        QCOMPARE(conversion.failures, QStringList());
        QVERIFY(conversion.completed());
        // The total is reported exactly once, as the last report.
        QCOMPARE(conversion.positions.count(conversion.total), 1);
        QVERIFY(conversion.positions.size() > 10); // the bar moves on the way
        for (qsizetype i = 0; i + 1 < conversion.positions.size(); ++i) {
            const int position = conversion.positions[i];
            QVERIFY(position <= conversion.positions[i + 1]);
            // Worked example: with a total of 1000, position 980 gives 98 and passes, while 981
            // gives 98.1 and fails.
            QVERIFY(static_cast<float>(double(position) / conversion.total * 100) <= 98);
        }
        // Reports are handled after they were sent, so an earlier one may
        // already find the target; but never an incomplete one.
        const qint64 complete = QFileInfo(out->filePath("target")).size();
        QCOMPARE(conversion.targetSizes.last(), complete);
        for (const qint64 size : conversion.targetSizes)
            QVERIFY2(size == -1 || size == complete, "the target was there before it was complete");
        // Only the target remains, so no temporary file is left beside it.
        QCOMPARE(entries(out->path()), QStringList{"target"});
    }

    void restartStopsTheRunningConversion_data() { kinds(); }
    void restartStopsTheRunningConversion() {
        QFETCH(QString, kind);
        Conversion conversion(kind);
        conversion.start(kind == "decode" ? longMp3 : longWav, out->filePath("first"));
        // Waiting for a report from the ten-minute input makes sure the first run is under way
        // when the second start comes.
        QVERIFY(conversion.waitForFirstReport());
        conversion.start(kind == "decode" ? toneMp3 : tone, out->filePath("second"));
        QVERIFY(conversion.waitForEnd());
        QTest::qWait(100); // nothing more from the first run
        QCOMPARE(conversion.failures, QStringList());
        QVERIFY(conversion.completed());
        // One completion report means the first run never reported its own end.
        QCOMPARE(conversion.positions.count(conversion.total), 1);
        // The first run's target must be gone.
        QCOMPARE(entries(out->path()), QStringList{"second"});
    }

    void destroyingStopsTheConversionAndLeavesNothing_data() { kinds(); }
    void destroyingStopsTheConversionAndLeavesNothing() {
        QFETCH(QString, kind);
        // Held by a pointer so that it can be destroyed while running.
        auto conversion = std::make_unique<Conversion>(kind);
        conversion->start(kind == "decode" ? longMp3 : longWav, out->filePath("target"));
        QVERIFY(conversion->waitForFirstReport());
        QVERIFY(!conversion->completed());
        // Destroying the Conversion destroys the component it owns.
        conversion.reset();
        // This is checked right after destruction, without spinning the event loop, so the cleanup
        // must already be done.
        QCOMPARE(entries(out->path()), QStringList());
    }

    void failedWriteMidwayLeavesNothing_data() { kinds(); }
    void failedWriteMidwayLeavesNothing() {
        QFETCH(QString, kind);
        Conversion conversion(kind);
        {
            // The limit lives only in this block, so it ends before the checks below.
            const FileSizeLimit limit(16 * 1024);
            conversion.start(kind == "decode" ? toneMp3 : tone, out->filePath("target"));
            QVERIFY(conversion.waitForEnd());
        }
        QCOMPARE(conversion.failures.size(), 1);
        // The failure must name the target, not the source.
        QVERIFY2(conversion.failures[0].startsWith(
                     QStringLiteral("Cannot write \"%1\"").arg(out->filePath("target"))),
                 qPrintable(conversion.failures[0]));
        // The partly written target must be removed.
        QCOMPARE(entries(out->path()), QStringList());
    }

    void wavWriterRefusesWhatAWavFileCannotHold() {
        // Writing to /dev/null lets the test append gigabytes without using disk space.
        QFile sink("/dev/null");
        QVERIFY(sink.open(QIODevice::WriteOnly));
        WavWriter wav(sink, 44100, 2);
        const QByteArray mebibyte(1 << 20, '\0');
        qint64 written = 0;
        while (wav.append(mebibyte.constData(), mebibyte.size()))
            written += mebibyte.size();
        // 4095 MiB, 4293918720 bytes, were accepted as whole mebibytes.
        QCOMPARE(written, 4095LL << 20);
        // Only the mebibyte buffer is read here, so this relies on the remainder up to
        // MaxDataBytes being under one mebibyte.
        QVERIFY(wav.append(mebibyte.constData(), WavWriter::MaxDataBytes - written));
        // Once MaxDataBytes is reached, even two more bytes are refused.
        QVERIFY(!wav.append(mebibyte.constData(), 2));
    }

  private:
    // Shared data rows that run a test once with the decoder and once with the encoder.
    static void kinds() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("decode") << "decode";
        QTest::newRow("encode") << "encode";
    }

    // Lives for the whole test case and holds the fixtures made in initTestCase.
    QTemporaryDir fixtures;
    std::unique_ptr<Mp3Fixtures> make;
    std::unique_ptr<QTemporaryDir> out;
    QString tone;
    QString toneMp3;
    QString longMp3;
    QString longWav;
};

QTEST_GUILESS_MAIN(ConversionComponentsTest)
#include "ConversionComponentsTest.moc"
