// The audio CD writer on real files: disc images read back by independent
// tools, by libcdio and by our own CD reader, test mode, refused WAV files
// and a libburn pseudo drive.
#include "core/ComponentError.h"
#include "core/cd/AudioCdWriter.h"
#include "core/cd/BurnRecorder.h"
#include "core/cd/CdioReader.h"
#include "core/cd/DiscImageFolder.h"
#include "core/cd/DiscImageRecorder.h"
#include "core/cd/WriterTrack.h"
#include "support/CdAudioFixtures.h"
#include "support/Mp3Fixtures.h"
#include "support/TestFiles.h"
#include "support/Tools.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <sys/stat.h>

namespace {

// Frame counts that leave every track's last sector part-filled; each track
// lasts the 4 seconds an audio CD asks for at least.
const qint64 TrackFrames[] = {44100 * 4 + 7, 44100 * 4 + 588 * 3 + 1, 44100 * 5 + 300};

QList<int> ints(const QSignalSpy& spy) {
    QList<int> values;
    for (const QList<QVariant>& arguments : spy)
        values << arguments.first().toInt();
    return values;
}

// Starts the writer and waits for its list of devices.
void listDevices(AudioCdWriter& writer) {
    QSignalSpy listed(&writer, &ACDWRITE::devicesListed);
    QCOMPARE(writer.initAspi(), 0);
    QVERIFY(writer.listing());
    QVERIFY(listed.wait(20000));
    QVERIFY(!writer.listing());
    QCOMPARE(writer.initAspi(), 0); // libburn scans once
    QVERIFY(!writer.listing());
}

// The writer with the disc-image recorder chosen and the options given.
void chooseImageRecorder(AudioCdWriter& writer, bool testMode) {
    listDevices(writer);
    writer.selectDevice(writer.deviceCount() - 1);
    QCOMPARE(writer.writerType(), ACDWRITE::ImageRecorder);
    writer.setTestMode(testMode);
}

// INDEX 01 of each track in the sheet, in sectors.
QList<qint64> cueStarts(const QString& cue) {
    QList<qint64> starts;
    static const QRegularExpression index(QStringLiteral("INDEX 01 (\\d\\d):(\\d\\d):(\\d\\d)"));
    for (auto match = index.globalMatch(QString::fromUtf8(readBytes(cue))); match.hasNext();) {
        const auto m = match.next();
        starts << (m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 75 +
                      m.captured(3).toLongLong();
    }
    return starts;
}

// Writes `wavs` as a disc image through the writer and returns its sheet.
QString writeImage(const QStringList& wavs) {
    AudioCdWriter writer;
    chooseImageRecorder(writer, false);
    for (const QString& wav : wavs)
        if (writer.addTrack(wav, false) != 0)
            return {};
    QSignalSpy completed(&writer, &ACDWRITE::writeCompleted);
    if (writer.writeTracks() != 0 || !completed.wait(20000))
        return {};
    return completed.first().at(1).toString();
}

// Takes stock of the reader's drives and makes the one named `name` current.
void selectDriveNamed(ACD& reader, const QString& name) {
    QCOMPARE(reader.initAspi(), 0);
    for (int drive = 1; drive <= reader.driveCount(); ++drive)
        if (reader.driveName(drive) == name)
            return reader.selectDrive(drive);
    QFAIL(qPrintable(name + QStringLiteral(" is not listed")));
}

} // namespace

class CdRecorderTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    QStringList wavs_;
    QList<QByteArray> samples_;
    QString cue_;

  private slots:
    // Writes one image from three tracks; the tests below read it back.
    void initTestCase() {
        for (int i = 0; i < 3; ++i) {
            wavs_ << dir_.filePath(QStringLiteral("track %1.wav").arg(i + 1));
            samples_ << writeCdWav(wavs_.last(), TrackFrames[i], 100 + i);
        }
        AudioCdWriter writer;
        chooseImageRecorder(writer, false);
        for (const QString& wav : wavs_)
            QCOMPARE(writer.addTrack(wav, false), 0);
        QSignalSpy started(&writer, &ACDWRITE::trackStarted);
        QSignalSpy fixating(&writer, &ACDWRITE::fixating);
        QSignalSpy percent(&writer, &ACDWRITE::trackPercent);
        QSignalSpy completed(&writer, &ACDWRITE::writeCompleted);
        QCOMPARE(writer.writeTracks(), 0);
        QVERIFY(writer.writing());
        QVERIFY(completed.wait(20000));
        QVERIFY(!writer.writing());
        QCOMPARE(ints(started), (QList<int>{1, 2, 3}));
        QCOMPARE(fixating.size(), 1);
        QCOMPARE(ints(percent).last(), 100);
        QCOMPARE(completed.first().at(0).toBool(), false);
        cue_ = completed.first().at(1).toString();
    }

    void imageIsNamedByTheTimeInTheDiscImageFolder() {
        const QFileInfo cue(cue_);
        QCOMPARE(cue.absolutePath(), QDir(discImageFolder()).absolutePath());
        QVERIFY2(QRegularExpression(QStringLiteral("^disc-\\d{8}-\\d{6}\\.cue$"))
                     .match(cue.fileName())
                     .hasMatch(),
                 qPrintable(cue.fileName()));
        const QString bin = cue.completeBaseName() + QStringLiteral(".bin");
        QCOMPARE(QDir(cue.absolutePath()).entryList(QDir::Files, QDir::Name),
                 (QStringList{bin, cue.fileName()})); // no temporary file left behind
        QVERIFY(readBytes(cue_).startsWith("FILE \"" + bin.toUtf8() + "\" BINARY\n"));
        QVERIFY(!readBytes(cue_).contains("INDEX 00"));
        QCOMPARE(cueStarts(cue_).first(), 0);
    }

    // The sheet's starts are the tracks' whole sectors added up, and libcdio
    // reads the same table of contents from it.
    void sheetAgreesWithLibcdio() {
        CdIo_t* disc = cdio_open_cue(QFile::encodeName(cue_).constData());
        QVERIFY(disc);
        const auto close = qScopeGuard([disc] { cdio_destroy(disc); });
        QCOMPARE(int(cdio_get_num_tracks(disc)), 3);
        const QList<qint64> starts = cueStarts(cue_);
        qint64 expected = 0;
        for (int track = 1; track <= 3; ++track) {
            QCOMPARE(starts[track - 1], expected);
            QCOMPARE(qint64(cdio_get_track_lsn(disc, track)), expected);
            QCOMPARE(cdio_get_track_format(disc, track), TRACK_FORMAT_AUDIO);
            expected += (TrackFrames[track - 1] * 4 + 2351) / 2352;
        }
        QCOMPARE(qint64(cdio_get_disc_last_lsn(disc)), expected);
    }

    // Each track read back gives its source's samples, then only silence up
    // to its last whole sector. Every reader of disc images belongs in this
    // table.
    void readersGetEachTrackBack_data() {
        QTest::addColumn<QString>("reader");
        QTest::newRow("cd-paranoia") << "cd-paranoia";
        QTest::newRow("bchunk") << "bchunk";
        QTest::newRow("CdioReader") << "CdioReader";
    }
    void readersGetEachTrackBack() {
        QFETCH(QString, reader);
        QTemporaryDir out;
        const QFileInfo cue(cue_);
        if (reader == "bchunk")
            runToolOrThrow("bchunk", {"-w", cue.path() + '/' + cue.completeBaseName() + ".bin",
                                      cue_, out.filePath("track")});
        CdioReader ours;
        if (reader == "CdioReader") { // it finds the image where the recorder put it
            selectDriveNamed(ours, QStringLiteral("Disc image: ") + cue.fileName());
            QCOMPARE(ours.trackCount(), 3);
        }
        for (int track = 1; track <= 3; ++track) {
            QString wav = out.filePath(QStringLiteral("track%1.wav").arg(track, 2, 10, QChar('0')));
            if (reader == "cd-paranoia")
                runToolOrThrow("cd-paranoia",
                               {"-d", cue_, "-Z", "-w", QString::number(track), wav});
            if (reader == "CdioReader") {
                QSignalSpy done(&ours, &ACD::ripDone);
                QCOMPARE(ours.ripTrack(track, wav), 0);
                QVERIFY(done.wait(20000));
                QCOMPARE(done.first().first().toString(), QString());
            }
            QVERIFY2(isSamplesThenSilence(wavSamples(wav), samples_[track - 1]),
                     qPrintable(QStringLiteral("track %1").arg(track)));
        }
    }

    // Test mode reads every source through and reports every step, but no
    // file appears.
    // Every image passes cdrdao's check of a disc's layout; a track shorter
    // than four seconds is padded with silence to 300 sectors, as libburn
    // pads it on a disc.
    void cdrdaoAcceptsTheImages_data() {
        QTest::addColumn<QList<qint64>>("frames");
        QTest::newRow("tracks of 4 seconds and more")
            << QList<qint64>(std::begin(TrackFrames), std::end(TrackFrames));
        QTest::newRow("one frame") << QList<qint64>{1};
        QTest::newRow("short tracks between long ones")
            << QList<qint64>{TrackFrames[0], 1, 44100 * 4 - 1, TrackFrames[1]};
    }
    void cdrdaoAcceptsTheImages() {
        QFETCH(QList<qint64>, frames);
        QTemporaryDir sources;
        QStringList wavs;
        QList<QByteArray> samples;
        QList<qint64> starts{0};
        for (qsizetype i = 0; i < frames.size(); ++i) {
            wavs << sources.filePath(QStringLiteral("%1.wav").arg(i));
            samples << writeCdWav(wavs.last(), frames[i], 200 + unsigned(i));
            starts << starts.last() + std::max<qint64>(300, (frames[i] * 4 + 2351) / 2352);
        }
        const QString cue = writeImage(wavs);
        QVERIFY(!cue.isEmpty());
        // cdrdao opens the BIN relative to its working folder.
        const ToolResult check =
            runTool("sh", {"-c", "cd \"$1\" && exec cdrdao toc-info \"$2\"", "sh",
                           QFileInfo(cue).path(), QFileInfo(cue).fileName()});
        QVERIFY2(check.exitCode == 0, check.err.constData());
        QVERIFY2(check.out.contains(
                     QStringLiteral("%1 tracks, length").arg(frames.size()).toUtf8() + ' ') &&
                     check.out.contains(QStringLiteral(" %1 blocks").arg(starts.last()).toUtf8()),
                 check.out.constData());
        QCOMPARE(cueStarts(cue), starts.mid(0, frames.size()));
        const QByteArray bin = readBytes(cue.chopped(4) + ".bin");
        QCOMPARE(bin.size(), starts.last() * 2352);
        for (qsizetype i = 0; i < frames.size(); ++i) {
            const QByteArray track = bin.mid(starts[i] * 2352, (starts[i + 1] - starts[i]) * 2352);
            QVERIFY(track.startsWith(samples[i]));
            QCOMPARE(track.count('\0') - samples[i].count('\0'), track.size() - samples[i].size());
        }
    }

    void testModeWritesNothing() {
        const QStringList before = QDir(discImageFolder()).entryList(QDir::Files);
        AudioCdWriter writer;
        chooseImageRecorder(writer, true);
        for (const QString& wav : wavs_)
            QCOMPARE(writer.addTrack(wav, false), 0);
        QSignalSpy started(&writer, &ACDWRITE::trackStarted);
        QSignalSpy fixating(&writer, &ACDWRITE::fixating);
        QSignalSpy completed(&writer, &ACDWRITE::writeCompleted);
        QCOMPARE(writer.writeTracks(), 0);
        QVERIFY(completed.wait(20000));
        QCOMPARE(ints(started), (QList<int>{1, 2, 3}));
        QCOMPARE(fixating.size(), 1);
        QCOMPARE(completed.first(), (QList<QVariant>{true, QString()}));
        QCOMPARE(QDir(discImageFolder()).entryList(QDir::Files), before);
    }

    // A source that changes after it was taken fails the write with its
    // reason, and leaves no image.
    void sourceChangedMeanwhileFailsTheWrite() {
        const QStringList before = QDir(discImageFolder()).entryList(QDir::Files);
        const QString wav = dir_.filePath(QStringLiteral("changing.wav"));
        writeCdWav(wav, 44100, 9);
        AudioCdWriter writer;
        chooseImageRecorder(writer, false);
        QCOMPARE(writer.addTrack(wav, false), 0);
        writeCdWav(wav, 4410, 9);
        QSignalSpy detail(&writer, &ACDWRITE::errorDetail);
        QSignalSpy failed(&writer, &ACDWRITE::writeFailed);
        QCOMPARE(writer.writeTracks(), 0);
        QVERIFY(failed.wait(20000));
        QVERIFY(detail.first().at(1).toString().contains("has changed since it was added"));
        QCOMPARE(QDir(discImageFolder()).entryList(QDir::Files), before);
    }

    // A writer that goes while it writes (the program closes) stops, and
    // leaves no part of the image behind.
    void closingMidWriteLeavesNoImage() {
        const QStringList before = QDir(discImageFolder()).entryList(QDir::Files);
        const QString wav = dir_.filePath(QStringLiteral("five minutes.wav"));
        writeCdWav(wav, qint64{44100} * 300, 5);
        {
            AudioCdWriter writer;
            chooseImageRecorder(writer, false);
            QCOMPARE(writer.addTrack(wav, false), 0);
            QCOMPARE(writer.writeTracks(), 0);
        }
        QCOMPARE(QDir(discImageFolder()).entryList(QDir::Files), before);
        QFile::remove(wav);
    }

    void refusedFiles_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("soxFormat"); // empty: not made by sox
        QTest::addColumn<QString>("reason");
        const auto row = [](const char* name, QStringList format, const char* reason) {
            QTest::newRow(name) << QString::fromLatin1(name) << format
                                << QString::fromLatin1(reason);
        };
        row("48k.wav", {"-r", "48000", "-c", "2", "-b", "16"},
            "it is sampled at 48000 Hz; an audio CD needs 44100 Hz.");
        row("mono.wav", {"-r", "44100", "-c", "1", "-b", "16"},
            "it has 1 channel(s); an audio CD needs stereo.");
        row("8bit.wav", {"-r", "44100", "-c", "2", "-b", "8"},
            "its samples are 8-bit; an audio CD needs 16-bit PCM.");
        row("24bit.wav", {"-r", "44100", "-c", "2", "-b", "24"},
            "its samples are 24-bit; an audio CD needs 16-bit PCM.");
        row("float.wav", {"-r", "44100", "-c", "2", "-e", "floating-point", "-b", "32"},
            "its samples are floating-point; an audio CD needs 16-bit PCM.");
        row("aiff named.wav", {"-r", "44100", "-c", "2", "-b", "16", "-t", "aiff"},
            "it is not a WAV file.");
        row("empty.wav", {"-r", "44100", "-c", "2", "-b", "16", "EMPTY"}, "it holds no samples.");
        row("text.wav", {}, "it is not a sound file libsndfile can read");
        row("missing.wav", {}, "no such file.");
        row("fifo.wav", {}, "it is a named pipe, not a file.");
    }
    void refusedFiles() {
        QFETCH(QString, name);
        QFETCH(QStringList, soxFormat);
        QFETCH(QString, reason);
        const QString path = dir_.filePath(name);
        if (name == "text.wav")
            writeBytes(path, "These are notes, not sound.\n");
        else if (name == "fifo.wav")
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (soxFormat.removeAll("EMPTY"))
            runToolOrThrow("sox",
                           QStringList{"-n"} + soxFormat + QStringList{path, "trim", "0", "0"});
        else if (!soxFormat.isEmpty())
            runToolOrThrow("sox", QStringList{"-n"} + soxFormat +
                                      QStringList{path, "synth", "0.2", "sine", "440"});

        try {
            acceptWriterTrack(path);
            QFAIL("accepted");
        } catch (const ComponentError& error) {
            QVERIFY2(error.reason().contains(path) && error.reason().contains(reason),
                     qPrintable(error.reason()));
        }
        AudioCdWriter writer;
        QSignalSpy errors(&writer, &ACDWRITE::errorText);
        QVERIFY(writer.addTrack(path, false) != 0);
        QVERIFY(errors.first().at(1).toString().contains(reason));
        chooseImageRecorder(writer, true);
        QSignalSpy failed(&writer, &ACDWRITE::writeFailed);
        QVERIFY(writer.writeTracks() != 0); // nothing was taken
        QCOMPARE(errors.last().at(1).toString(), QStringLiteral("There are no tracks to write."));
        QCOMPARE(failed.size(), 1);
    }

    // Refusals that come before anything is written, each with its reason.
    void writeChecksComeFirst() {
        AudioCdWriter writer;
        chooseImageRecorder(writer, false);
        QSignalSpy errors(&writer, &ACDWRITE::errorText);
        for (int i = 0; i < AudioCdWriter::MaxTracks; ++i)
            QCOMPARE(writer.addTrack(wavs_[1], false), 0);
        QVERIFY(writer.addTrack(wavs_[1], false) != 0);
        QCOMPARE(errors.last().at(1).toString(),
                 QStringLiteral("An audio CD holds at most 99 tracks."));
        writer.resetWriter();
        QVERIFY(writer.writeTracks() != 0);

        // 81 minutes do not fit; the check needs no file of that length.
        DiscImageRecorder images([this] { return dir_.filePath("images"); });
        const WriterTrack long_{wavs_[0], qint64{81} * 60 * 44100, WriterTrack::Source::Wav, {}};
        try {
            images.prepare({long_}, {}, WriteOptions{});
            QFAIL("81 minutes accepted");
        } catch (const ComponentError& error) {
            QCOMPARE(
                error.reason(),
                QStringLiteral("The tracks last 81:00 minutes; an audio CD holds at most 79:58."));
        }
        QVERIFY(!QDir(dir_.filePath("images")).exists());
    }

    // The tracks and options reach libburn, which refuses audio on a pseudo
    // drive (it is no CD) with its own reason; nothing is written there.
    void pseudoDriveRefusesAudioWithLibburnsReason() {
        const QString pseudo = dir_.filePath(QStringLiteral("pseudo.iso"));
        AudioCdWriter writer({QStringLiteral("stdio:") + pseudo});
        listDevices(writer);
        // The machine's drives, then the pseudo drive, then the image recorder.
        QCOMPARE(writer.deviceCount(), scanBurnDrives().size() + 2);
        const int drive = writer.deviceCount() - 2;
        QVERIFY(writer.deviceName(drive).contains(pseudo));
        QCOMPARE(writer.deviceName(writer.deviceCount() - 1),
                 QStringLiteral("Disc image recorder (CUE/BIN)"));
        writer.selectDevice(drive);
        QCOMPARE(writer.writerType(), ACDWRITE::CannotWrite);
        QCOMPARE(writer.addTrack(wavs_[0], false), 0);
        QSignalSpy errors(&writer, &ACDWRITE::errorText);
        QSignalSpy failed(&writer, &ACDWRITE::writeFailed);
        QVERIFY(writer.writeTracks() != 0);
        QVERIFY(errors.last().at(1).toString().contains("cannot write CDs"));

        // The drive is grabbed and asked on the write's worker.
        writer.setWriterType(ACDWRITE::CdRecorder); // as a manual choice does
        QSignalSpy details(&writer, &ACDWRITE::errorDetail);
        for (bool test : {true, false}) {
            writer.setTestMode(test);
            QCOMPARE(writer.writeTracks(), 0);
            QVERIFY(failed.wait(20000));
            QVERIFY2(details.last().at(1).toString().contains(
                         "cannot write these tracks: audio track prohibited by non-CD"),
                     qPrintable(details.last().at(1).toString()));
        }
        QCOMPARE(failed.size(), 3);

        // Titles ask for a disc-at-once write with CD-TEXT; where that cannot
        // be, the write is tried as one without, and refused for the same reason.
        writer.resetWriter();
        QCOMPARE(writer.addTrack(taggedWav(), false), 0);
        QCOMPARE(writer.writeTracks(), 0);
        QVERIFY(failed.wait(20000));
        QVERIFY2(details.last().at(1).toString().contains(
                     "cannot write these tracks: audio track prohibited by non-CD"),
                 qPrintable(details.last().at(1).toString()));
        QVERIFY(!writer.writing());
        QVERIFY(!QFile::exists(pseudo));
    }

    // The window's writer puts a WAV's LIST/INFO title, artist and album on
    // the disc as CD-TEXT; a WAV without them adds an empty title.
    void infoTagsBecomeCdText() {
        const QString cue = writeImage({taggedWav(), wavs_[0]});
        QVERIFY(!cue.isEmpty());
        CdIo_t* disc = cdio_open_cue(QFile::encodeName(cue).constData());
        QVERIFY(disc);
        const auto close = qScopeGuard([disc] { cdio_destroy(disc); });
        cdtext_t* text = cdio_get_cdtext(disc);
        QVERIFY(text);
        const auto field = [text](cdtext_field_t kind, int track) {
            const char* value = cdtext_get_const(text, kind, track_t(track));
            return value ? QString::fromUtf8(value) : QString();
        };
        QCOMPARE(field(CDTEXT_FIELD_TITLE, 1), QStringLiteral("Caf\u00e9 Song"));
        QCOMPARE(field(CDTEXT_FIELD_PERFORMER, 1), QStringLiteral("Singer"));
        QCOMPARE(field(CDTEXT_FIELD_TITLE, 2), QString());
        QCOMPARE(field(CDTEXT_FIELD_TITLE, 0), QString()); // the tracks share no album
    }

  private:
    QString taggedWav() {
        return Mp3Fixtures(dir_.path())
            .wavWithInfo("tagged.wav", wavs_[1],
                         {{"INAM", "Caf\xC3\xA9 Song"}, {"IART", "Singer"}, {"IPRD", "Album"}});
    }
};

QTEST_GUILESS_MAIN(CdRecorderTest)
#include "CdRecorderTest.moc"
