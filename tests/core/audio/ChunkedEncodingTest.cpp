/*
 * Tests chunked MP3 encoding, where one encode is split into chunks run by separate encoders and
 * joined at seams, against a serial encode of the same WAV. initTestCase builds the WAV fixtures
 * with sox once, and init gives each test function a fresh output folder. The Encode helper drives
 * a LameEncoder through its signals until it reports its last frame or a failure. Results are
 * compared by decoding with mpg123 and lame, by the fields of the information frame, by parsing
 * frames with readStream, and with mp3val. The seam test uses the lame tool on a trimmed WAV as an
 * encoder started mid-stream.
 */
#include "core/audio/ChunkPlan.h"
#include "core/audio/ChunkSeam.h"
#include "core/audio/InfoFrame.h"
#include "core/audio/LameEncoder.h"
#include "core/audio/Mp3Frames.h"
#include "support/FileSizeLimit.h"
#include "support/Mp3Fixtures.h"
#include "support/OutsideReaders.h"
#include "support/Tools.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sndfile.h>

namespace {
// Samples in one MP3 frame at the 44.1 kHz rate that the seam fixtures use.
constexpr int FrameSamples44k = 1152;
// The options used as the serial reference encode in every test.
const ChunkOptions Serial{1e9, 0, 128};

// With these options planChunks yields exactly `count` chunks, which
// chunkedEncodeDecodesAsTheSerialOne checks.
ChunkOptions chunks(int count) {
    return {0, count, 128};
}

std::span<const uint8_t> bytesOf(const QByteArray& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

// The frames of an MP3 file made by LAME: its information frame, then the
// audio frames numbered from `first`.
struct Mp3Stream {
    QByteArray infoFrame;
    FrameRun audio;
};

Mp3Stream readStream(const QString& path, qint64 first = 0) {
    const QByteArray bytes = fileBytes(path);
    const auto all = bytesOf(bytes);
    const auto info = parseMp3Frame(all);
    if (!info)
        throw std::runtime_error("no frame at the start of " + path.toStdString());
    // The first parsed frame is kept whole as the information frame, and the audio frames are
    // appended after it.
    Mp3Stream stream{bytes.first(info->size), FrameRun(first, info->size)};
    // Frames are parsed back to back to the end of the file, and any bytes that do not parse as a
    // frame throw.
    for (auto at = static_cast<std::size_t>(info->size); at < all.size();) {
        const auto frame = parseMp3Frame(all.subspan(at));
        if (!frame)
            throw std::runtime_error("no frame at byte " + std::to_string(at));
        stream.audio.append(all.subspan(at, static_cast<std::size_t>(frame->size)), *frame);
        at += static_cast<std::size_t>(frame->size);
    }
    return stream;
}

// The fields of the information frame, as big-endian numbers at their offsets
// after "Info".
quint32 infoField(const QByteArray& file, int at) {
    // Offsets are counted from frame->headerBytes; bytes 12 34 56 78 there give 0x12345678.
    const auto frame = parseMp3Frame(bytesOf(file));
    const auto* field =
        reinterpret_cast<const uint8_t*>(file.constData()) + frame->headerBytes + at;
    return quint32{field[0]} << 24 | quint32{field[1]} << 16 | quint32{field[2]} << 8 | field[3];
}
quint16 infoField16(const QByteArray& file, int at) {
    // A 16-bit field is the top half of the 32-bit read, so bytes 12 34 give 0x1234.
    return static_cast<quint16>(infoField(file, at) >> 16);
}
// Offsets of the information frame's fields, as passed to infoField and infoField16.
enum InfoAt {
    Frames = 8,
    Bytes = 12,
    SeekTable = 16,
    MusicLength = 148,
    MusicCrc = 152,
    TagCrc = 154
};

// Whether both checksums of the information frame hold for the file's bytes.
bool checksumsHold(const QByteArray& file) {
    const auto all = bytesOf(file);
    const auto frame = parseMp3Frame(all);
    // The tag checksum covers every byte of the information frame before its own field.
    const auto tagBytes = static_cast<std::size_t>(frame->headerBytes + TagCrc);
    // The music checksum covers all bytes after the information frame.
    return infoField16(file, MusicCrc) ==
               infoCrc16(all.subspan(static_cast<std::size_t>(frame->size))) &&
           infoField16(file, TagCrc) == infoCrc16(all.first(tagBytes));
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// One encode through the real component, to its end.
struct Encode {
    Encode(const ChunkOptions& options) : encoder(nullptr, options) {
        // Progress reaching frameCount() marks the end of the encode, and failures are collected
        // as they come.
        QObject::connect(&encoder, &Mp3Enc::encodeProgress, [this](int position) {
            positions << position;
            done = done || position == encoder.frameCount();
        });
        QObject::connect(&encoder, &Mp3Enc::failed,
                         [this](const QString& reason) { failures << reason; });
    }
    bool run(const QString& source, const QString& target) {
        encoder.setFiles(source, target);
        encoder.startEncoding();
        // qWaitFor runs the event loop so the signals arrive. It returns false after two minutes
        // with neither the end nor a failure.
        return QTest::qWaitFor([this] { return done || !failures.isEmpty(); }, 120000);
    }

    LameEncoder encoder;
    QList<int> positions;
    QStringList failures;
    bool done = false;
};

EncodeLayout layoutOf(const QString& wav) {
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(wav).constData(), SFM_READ, &info);
    sf_close(file);
    // Input and output rates are the same. Frames hold 1152 samples from 32 kHz up and 576 below,
    // so 22k.wav and 16k.wav get 576.
    return {info.frames, info.samplerate, info.samplerate, info.samplerate >= 32000 ? 1152 : 576,
            128};
}
} // namespace

class ChunkedEncodingTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        // The fixtures are made once for all test functions and kept in this folder.
        QVERIFY(fixtures.isValid());
        // Two chords, pink noise and castanet-like bursts: 4 ms of high-passed
        // noise every 125 ms, the hardest case for the bit reservoir.
        // Repeatable: the same noise in every run.
        const auto sox = [&](const QStringList& arguments) {
            runToolOrThrow("sox", QStringList{"-R"} + arguments);
        };
        const QStringList format{"-r", "44100", "-c", "2", "-b", "16"};
        sox(QStringList{"-n"} + format +
            QStringList{path("tones.wav"), "synth", "20", "sine", "220", "sine", "330", "gain",
                        "-12"});
        sox(QStringList{"-n"} + format +
            QStringList{path("noise.wav"), "synth", "20", "pinknoise", "pinknoise", "tremolo",
                        "0.5", "90", "gain", "-14"});
        sox(QStringList{"-n"} + format +
            QStringList{path("burst.wav"), "synth", "0.004", "whitenoise", "whitenoise", "fade",
                        "q", "0", "0.004", "0.0035", "highpass", "1500", "pad", "0", "0.121"});
        // One 0.125 s burst repeated 159 more times gives 160 bursts, which is 20 s, the length of
        // the other parts.
        sox({path("burst.wav"), path("bursts.wav"), "repeat", "159"});
        sox({"-m", path("tones.wav"), path("noise.wav"), path("bursts.wav"), path("castanets.wav"),
             "gain", "-n", "-1"});
        sox(QStringList{"-n"} + format +
            QStringList{path("pink.wav"), "synth", "20", "pinknoise", "sine", "440"});
        const auto derived = [&](const QString& name, const QStringList& effects) {
            // Options before "|" go before the output path as its format, and those after it are
            // effects. Here that is trim 5 12, which keeps 12 s from the 5th second.
            sox(QStringList{path("castanets.wav")} + effects.first(effects.indexOf("|")) +
                QStringList{path(name)} + effects.sliced(effects.indexOf("|") + 1));
        };
        derived("mono.wav", {"-c", "1", "|", "trim", "5", "12"});
        derived("48k.wav", {"-r", "48000", "|", "trim", "5", "12"});
        derived("32k.wav", {"-r", "32000", "|", "trim", "5", "12"});
        derived("22k.wav", {"-r", "22050", "|", "trim", "5", "12"});
        derived("16k.wav", {"-r", "16000", "|", "trim", "5", "12"});
        derived("float.wav", {"-e", "floating-point", "-b", "32", "|", "trim", "5", "12"});
    }

    void init() {
        // init runs before each test function and data row, so every encode writes to an empty
        // folder.
        out = std::make_unique<QTemporaryDir>();
        QVERIFY(out->isValid());
    }

    void planSharesOnlyWhatLinesUp_data() {
        QTest::addColumn<int>("inputRate");
        QTest::addColumn<int>("outputRate");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("cores");
        QTest::addColumn<int>("chunks");
        // Each row gives input and output rates, length, cores and the number of chunks planned; 0
        // means the plan does not split the encode.
        QTest::newRow("three minutes") << 44100 << 44100 << 180.0 << 2 << 2;
        QTest::newRow("five minutes") << 44100 << 44100 << 300.0 << 2 << 4;
        QTest::newRow("an hour at 22.05 kHz") << 22050 << 22050 << 3600.0 << 8 << 4;
        QTest::newRow("shorter than 30 s") << 44100 << 44100 << 29.0 << 2 << 0;
        QTest::newRow("one core") << 44100 << 44100 << 300.0 << 1 << 0;
        QTest::newRow("resampled") << 11025 << 8000 << 300.0 << 2 << 0;
    }
    void planSharesOnlyWhatLinesUp() {
        QFETCH(int, inputRate);
        QFETCH(int, outputRate);
        QFETCH(double, seconds);
        QFETCH(int, cores);
        QFETCH(int, chunks);
        const int frameSamples = outputRate >= 32000 ? 1152 : 576;
        const EncodeLayout layout{static_cast<qint64>(seconds * inputRate), inputRate, outputRate,
                                  frameSamples, 128};
        const ChunkPlan plan = planChunks(layout, cores, {});
        QCOMPARE(static_cast<int>(plan.chunks.size()), chunks);
        // Only chunks after the first are checked, since only they start at a seam.
        for (std::size_t k = 1; k < plan.chunks.size(); ++k) {
            const Chunk& chunk = plan.chunks[k];
            // A chunk starts on a multiple of paddingPeriod, and its first sample is its start
            // frame times the frame size; with 1152 samples, frame 49 starts at sample 56448.
            QCOMPARE(chunk.start % plan.paddingPeriod, 0);
            QCOMPARE(chunk.firstSample, chunk.start * frameSamples);
            // The chunk before delivers the whole overlap and a little more.
            QVERIFY(plan.chunks[k - 1].end > chunk.start + plan.overlap);
            QVERIFY(plan.chunks[k - 1].lastSample <= layout.samples);
        }
    }

    void paddingRepeatsAsLameCountsIt() {
        // 49 frames at 44.1 and 22.05 kHz, every frame at 32 and 48 kHz.
        QCOMPARE(paddingPeriod({0, 44100, 44100, 1152, 128}), 49);
        QCOMPARE(paddingPeriod({0, 22050, 22050, 576, 128}), 49);
        QCOMPARE(paddingPeriod({0, 48000, 48000, 1152, 128}), 1);
        QCOMPARE(paddingPeriod({0, 32000, 32000, 1152, 128}), 1);
    }

    void chunkedEncodeDecodesAsTheSerialOne_data() {
        QTest::addColumn<QString>("wav");
        QTest::addColumn<int>("chunks");
        QTest::addColumn<bool>("spliced"); // else the encoders never met: encoded again serially
        QTest::newRow("castanets, 44.1 kHz stereo, 4 chunks") << "castanets.wav" << 4 << true;
        QTest::newRow("castanets, 44.1 kHz stereo, 2 chunks") << "castanets.wav" << 2 << true;
        QTest::newRow("pink noise and a tone") << "pink.wav" << 2 << true;
        QTest::newRow("mono") << "mono.wav" << 2 << false;
        QTest::newRow("48 kHz") << "48k.wav" << 2 << true;
        QTest::newRow("32 kHz") << "32k.wav" << 2 << true;
        QTest::newRow("22.05 kHz") << "22k.wav" << 2 << true;
        QTest::newRow("16 kHz") << "16k.wav" << 2 << true;
        QTest::newRow("float") << "float.wav" << 2 << true;
    }
    void chunkedEncodeDecodesAsTheSerialOne() {
        QFETCH(QString, wav);
        QFETCH(int, chunks);
        QFETCH(bool, spliced);
        const QString source = path(wav);
        // The plan for this WAV must give the number of chunks asked for, or the row would test
        // something else.
        QCOMPARE(static_cast<int>(planChunks(layoutOf(source), 2, ::chunks(chunks)).chunks.size()),
                 chunks);
        const QString serial = out->filePath("serial.mp3");
        const QString chunked = out->filePath("chunked.mp3");
        Encode serialEncode(Serial);
        QVERIFY(serialEncode.run(source, serial));
        Encode chunkedEncode(::chunks(chunks));
        QVERIFY(chunkedEncode.run(source, chunked));
        QCOMPARE(chunkedEncode.failures, QStringList());
        // Frames in the overlaps count twice in a chunked encode's progress.
        QCOMPARE(chunkedEncode.encoder.frameCount() > serialEncode.encoder.frameCount(), spliced);

        // The chunked file must match the serial one in byte length, then in the PCM that each
        // decoder produces.
        QCOMPARE(QFileInfo(chunked).size(), QFileInfo(serial).size());
        const auto decoded = [&](const QString& tool, const QString& mp3) {
            const QString wavOut = mp3 + "." + tool + ".wav";
            if (tool == "mpg123")
                runToolOrThrow("mpg123", {"-q", "-w", wavOut, mp3});
            else
                runToolOrThrow("lame", {"--quiet", "--decode", mp3, wavOut});
            return fileBytes(wavOut);
        };
        for (const QString tool : {"mpg123", "lame"})
            QVERIFY2(decoded(tool, chunked) == decoded(tool, serial), qPrintable(tool));

        const QByteArray ours = fileBytes(chunked);
        const QByteArray theirs = fileBytes(serial);
        // Frame count, byte count and music length in the information frame must equal the serial
        // encode's.
        for (const InfoAt field : {Frames, Bytes, MusicLength})
            QCOMPARE(infoField(ours, field), infoField(theirs, field));
        const auto seekTable = [](const QByteArray& file) {
            const auto frame = parseMp3Frame(bytesOf(file));
            return file.mid(frame->headerBytes + SeekTable, 100);
        };
        QCOMPARE(seekTable(ours), seekTable(theirs));
        // LAME's own table, derived from the frame count as ours is.
        const auto table = cbrSeekTable(infoField(theirs, Frames), 128);
        QCOMPARE(seekTable(theirs), QByteArray(reinterpret_cast<const char*>(table.data()), 100));
        QVERIFY(checksumsHold(theirs));
        QVERIFY(checksumsHold(ours));

        // mp3val must exit 0 and warn of nothing but the file having no tags.
        const ToolResult check = runTool("mp3val", {chunked});
        QCOMPARE(check.exitCode, 0);
        for (const QByteArray& line : check.out.split('\n'))
            QVERIFY2(!line.startsWith("WARNING") || line.endsWith("No supported tags in the file"),
                     line);
    }

    void encodeGivenOneCoreRunsSerially() {
        // Many files at once get one core each: no chunks then, whatever the machine has.
        ChunkOptions oneCore = ::chunks(2);
        oneCore.cores = 1;
        Encode serialEncode(Serial);
        QVERIFY(serialEncode.run(path("pink.wav"), out->filePath("serial.mp3")));
        Encode oneCoreEncode(oneCore);
        QVERIFY(oneCoreEncode.run(path("pink.wav"), out->filePath("one core.mp3")));
        // A chunked encode counts the frames of its overlaps twice.
        QCOMPARE(oneCoreEncode.encoder.frameCount(), serialEncode.encoder.frameCount());
        QCOMPARE(fileBytes(out->filePath("one core.mp3")), fileBytes(out->filePath("serial.mp3")));
    }
    void tagsGoAroundTheSameAudio_data() {
        QTest::addColumn<int>("chunks");
        QTest::newRow("serial") << 0;
        QTest::newRow("2 chunks") << 2;
    }
    void tagsGoAroundTheSameAudio() {
        QFETCH(int, chunks);
        // The "serial" row uses the serial options, and the other row splits the encode into 2
        // chunks.
        const ChunkOptions options = chunks == 0 ? Serial : ::chunks(chunks);
        // A copy of castanets.wav with a RIFF INFO title and artist, which the encode must carry
        // into its ID3 tags.
        const QString tagged = Mp3Fixtures(out->path())
                                   .wavWithInfo("tagged.wav", path("castanets.wav"),
                                                {{"INAM", "Castanets"}, {"IART", "Nobody"}});
        Encode plainEncode(options);
        QVERIFY(plainEncode.run(path("castanets.wav"), out->filePath("plain.mp3")));
        Encode taggedEncode(options);
        QVERIFY(taggedEncode.run(tagged, out->filePath("tagged.mp3")));
        QCOMPARE(taggedEncode.failures, QStringList());

        const QJsonObject tags = mutagenView(out->filePath("tagged.mp3"))["tags"].toObject();
        QCOMPARE(tags["title"].toString(), "Castanets");
        QCOMPARE(tags["artist"].toString(), "Nobody");
        QCOMPARE(tags["version"].toInt(), 4);
        const QByteArray ours = fileBytes(out->filePath("tagged.mp3"));
        // The tagged file opens with an ID3v2 tag and ends with a 128-byte ID3v1 tag.
        QVERIFY(ours.startsWith("ID3") && ours.sliced(ours.size() - 128).startsWith("TAG"));
        // The ID3v2 size is read from its four 7-bit size bytes, plus the 10-byte header.
        const qint64 id3v2 = 10 + (ours[6] << 21 | ours[7] << 14 | ours[8] << 7 | ours[9]);
        // The bytes between the two tags must be exactly the untagged encode.
        QCOMPARE(ours.sliced(id3v2, ours.size() - id3v2 - 128),
                 fileBytes(out->filePath("plain.mp3")));
    }

    void seamIsWhereBothEncodersAreInTheSameState_data() {
        QTest::addColumn<QString>("wav");
        QTest::addColumn<bool>("meet"); // within the overlap
        QTest::newRow("castanets") << "castanets.wav" << true;
        QTest::newRow("pink noise and a tone") << "pink.wav" << true;
        QTest::newRow("mono") << "mono.wav" << false;
    }
    void seamIsWhereBothEncodersAreInTheSameState() {
        // An encoder started at a frame (the lame tool on the samples from
        // there on) against the serial stream, over every window: the seam
        // decodes alike and takes exactly as much from the bit reservoir.
        // Frames that decode alike with a different reservoir (M > R cannot
        // be spliced; M < R can, but the later encoder then allocates its bits
        // differently) are never taken.
        QFETCH(QString, wav);
        QFETCH(bool, meet);
        // The fresh encoder starts at frame 147, which is sample 147 × 1152 = 169344 of the WAV.
        const qint64 start = 147;
        const auto [serial, fresh] = serialAndFreshStart(wav, start);
        // Two frames use the same reservoir when their main_data_begin fields agree.
        const auto sameReservoir = [&](qint64 frame) {
            return fresh.audio.frame(frame).mainDataBegin ==
                   serial.audio.frame(frame).mainDataBegin;
        };
        int refused = 0;
        std::optional<qint64> lastSeam;
        // Each window spans frames from start; last is its final frame, so window 7 ends at frame
        // 153.
        for (int window = 7; window <= 128; ++window) {
            const qint64 last = start + window - 1;
            const auto seam = findSeam(serial.audio, fresh.audio, window);
            // A frame that decodes alike but uses a different reservoir must never be returned as
            // the seam.
            if (decodesAlike(serial.audio, fresh.audio, last) && !sameReservoir(last)) {
                ++refused;
                QVERIFY(seam != last);
            }
            if (seam) {
                // Any seam found lies within the window and meets both conditions.
                QVERIFY(*seam <= last);
                QVERIFY(decodesAlike(serial.audio, fresh.audio, *seam) && sameReservoir(*seam));
            }
            lastSeam = seam;
        }
        QVERIFY2(refused > 0, "no frame needed refusing");
        // Only the widest window's result counts here; for mono the encoders never meet within 128
        // frames.
        QCOMPARE(lastSeam.has_value(), meet);
    }

    void stoppingLeavesNoFile() {
        auto encode = std::make_unique<Encode>(chunks(4));
        encode->encoder.setFiles(path("castanets.wav"), out->filePath("target.mp3"));
        encode->encoder.startEncoding();
        // Waits for the first progress signal so the encode is under way, then checks it has not
        // finished.
        QVERIFY(QTest::qWaitFor([&] { return !encode->positions.isEmpty(); }, 60000));
        QVERIFY(!encode->done);
        // Destroying the encoder while it runs must remove everything it had written.
        encode.reset();
        QCOMPARE(entries(out->path()), QStringList());
    }

    void failureInTheHelperThreadIsTheEncodesFailure() {
        // The second chunk (the helper thread's) writes past the limit at
        // once; the first one (this thread's) stays below it.
        const QString target = out->filePath("target.mp3");
        Encode encode(chunks(2));
        {
            // The limit is 60 % of the serial file's size.
            const FileSizeLimit limit(static_cast<rlim_t>(QFileInfo(serialMp3()).size() * 6 / 10));
            QVERIFY(encode.run(path("castanets.wav"), target));
        }
        QCOMPARE(encode.failures.size(), 1);
        // The single failure names the target file.
        QVERIFY2(encode.failures[0].startsWith(QStringLiteral("Cannot write \"%1\"").arg(target)),
                 qPrintable(encode.failures[0]));
        // Gives the encoder time to remove its output before the folder is checked.
        QTest::qWait(100);
        QCOMPARE(entries(out->path()), QStringList());
    }

  private:
    QString path(const QString& name) const { return fixtures.filePath(name); }

    // A fixture encoded serially, once.
    QString serialMp3(const QString& wav = "castanets.wav") {
        const QString mp3 = path(wav + ".mp3");
        // The file is encoded only when it is not yet in the fixtures folder, so later calls reuse
        // it.
        if (!QFileInfo::exists(mp3)) {
            Encode encode(Serial);
            if (!encode.run(path(wav), mp3) || !encode.failures.isEmpty())
                throw std::runtime_error("cannot encode " + wav.toStdString());
        }
        return mp3;
    }

    // The serial encode, and what an encoder started at frame `start` (by the
    // lame tool, on the samples from there on) writes.
    std::pair<Mp3Stream, Mp3Stream> serialAndFreshStart(const QString& wav, qint64 start) {
        const QString tail = out->filePath("tail.wav");
        // sox trim with an "s" suffix counts samples, here the start frame times 1152.
        runToolOrThrow(
            "sox", {"-R", path(wav), tail, "trim", QString("%1s").arg(start * FrameSamples44k)});
        const QString tailMp3 = out->filePath("tail.mp3");
        runToolOrThrow("lame", {"--quiet", "--noreplaygain", "-b", "128", tail, tailMp3});
        Mp3Stream serial = readStream(serialMp3(wav));
        // The fresh stream's frames are numbered from start, so their numbers line up with the
        // serial stream's.
        Mp3Stream fresh = readStream(tailMp3, start);
        return {serial, fresh};
    }

    QTemporaryDir fixtures;
    std::unique_ptr<QTemporaryDir> out;
};

QTEST_GUILESS_MAIN(ChunkedEncodingTest)
#include "ChunkedEncodingTest.moc"
