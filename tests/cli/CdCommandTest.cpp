/*
 * Runs quelta's cd commands on CUE/BIN images from writeDiscImage and compares the results with
 * outside readers: cd-paranoia for tables of contents and samples, python3 with libdiscid and
 * accuraterip for IDs and sums, and cdrdao for sheet layouts. initTestCase writes a three-track
 * image with CD-TEXT titles that several tests share; the others write their own images into dir_
 * or a temporary folder. The _data functions write the files their rows need before the rows run.
 * Some tests change process state along the way: QUELTA_CD_IMAGES adds images to the drive list,
 * and the current directory is switched so that cdrdao finds the files its sheets name.
 */
#include "QueltaRun.h"
#include "support/AudioDiscImage.h"
#include "support/CdAudioFixtures.h"
#include "support/OutsideReaders.h"
#include "support/TestFiles.h"
#include "support/Tools.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <csignal>

namespace {
// The output is trimmed so the trailing newline does not end up in the last field after split('
// ').
QString python(const QString& script) {
    return QString::fromUtf8(runToolOrThrow("/usr/bin/python3", {"-c", script})).trimmed();
}

// Files only, sorted by name, so lists compare the same from run to run.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}
} // namespace

// `quelta cd`: drives, tracks and rips of CUE/BIN images, checked against cd-paranoia.
class CdCommandTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void tracksAgreeWithCdParanoia();
    void ripsEqualCdParanoiasReading();
    void drivesNumberTheImages();
    void idAgreesWithLibdiscid();
    void cueAndLogBesideTheTracks();
    void offsetShiftsTheSamples_data();
    void offsetShiftsTheSamples();
    void exitCodes_data();
    void exitCodes();
    void interruptLeavesNoPartialFile();
    void burnWritesAnImageCdParanoiaReads();
    void burnVerifyFindsAChangedByte();
    void burnRefusals_data();
    void burnRefusals();

  private:
    QString path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    QString cue_;
    // The samples as generated, before padding; idAgreesWithLibdiscid pads them itself to count
    // sectors.
    QList<QByteArray> sources_;
};

void CdCommandTest::initTestCase() {
    QVERIFY(dir_.isValid());
    // Lengths that are no whole number of sectors (588 frames each).
    sources_ = {noiseSamples(44100 + 7, 1), toneSamples(588 * 50 + 1, 440),
                noiseSamples(2 * 44100 + 300, 3)};
    cue_ = path("disc.cue");
    // The "/" in the first title lets ripsEqualCdParanoiasReading check that a title never turns
    // into a folder.
    writeDiscImage(cue_,
                   {{sources_[0], "First / One"}, {sources_[1], "Second"}, {sources_[2], "Third"}},
                   "Album");
}

// Starts and lengths as cd-paranoia's table of contents gives them; the CD-TEXT titles.
void CdCommandTest::tracksAgreeWithCdParanoia() {
    const QueltaResult result = runQuelta({"--json", "cd", "tracks", cue_});
    QCOMPARE(result.exitCode, 0);
    const QList<QJsonObject> tracks = result.jsonLines();
    // "  1.    13455 [02:59.30]        0 [00:00.00]    no   no  2"
    const QString toc = QString::fromUtf8(runToolOrThrow("cd-paranoia", {"-Q", "-d", cue_}) +
                                          runTool("cd-paranoia", {"-Q", "-d", cue_}).err);
    // Captures track number, length and start; in the sample line these are 1, 13455 and 0, so
    // each entry is stored as track, start, length, the order quelta's fields are compared in.
    static const QRegularExpression line(
        QStringLiteral(R"(^\s+(\d+)\.\s+(\d+) \[[^\]]+\]\s+(\d+))"),
        QRegularExpression::MultilineOption);
    QList<QList<int>> expected;
    for (auto match = line.globalMatch(toc); match.hasNext();) {
        const auto m = match.next();
        expected.append({m.captured(1).toInt(), m.captured(3).toInt(), m.captured(2).toInt()});
    }
    QCOMPARE(expected.size(), 3);
    const QStringList titles{"First / One", "Second", "Third"};
    QCOMPARE(tracks.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(tracks[i]["type"].toString(), "track");
        QCOMPARE((QList<int>{tracks[i]["track"].toInt(), tracks[i]["start"].toInt(),
                             tracks[i]["sectors"].toInt()}),
                 expected[i]);
        QCOMPARE(tracks[i]["title"].toString(), titles[i]);
        QVERIFY(tracks[i]["audio"].toBool());
    }
}

// The chosen tracks, each sample what cd-paranoia writes, under the default
// names made of the disc's CD-TEXT title and the track number.
void CdCommandTest::ripsEqualCdParanoiasReading() {
    QTemporaryDir out;
    const QueltaResult result =
        runQuelta({"--json", "cd", "rip", cue_, "--tracks", "3,1", "--out-dir", out.path()});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(entries(out.path()), QStringList({"Album - 01.wav", "Album - 03.wav"}));
    const QList<QJsonObject> records = result.jsonLines();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0]["track"].toInt(), 3); // in the order asked for
    // Only the MD5 of the data chunks is compared, so differences in the WAV headers don't matter.
    for (int track : {1, 3}) {
        const QString reference = out.filePath("reference.wav");
        runToolOrThrow("cd-paranoia", {"-c", "-d", cue_, "-w", QString::number(track), reference});
        QCOMPARE(riffView(out.filePath(
                     QStringLiteral("Album - %1.wav").arg(track, 2, 10, QChar('0'))))["dataMd5"],
                 riffView(reference)["dataMd5"]);
        QFile::remove(reference);
    }
    // The checksums taken while reading, against whipper's AccurateRip module and zlib.
    for (const QJsonObject& record : records) {
        // v1, v2 and the CRC-32 of all frames, each printed as eight hex digits, the form of the
        // record's strings.
        const QStringList reference =
            python(QStringLiteral("import accuraterip, zlib, wave; "
                                  "v1, v2 = accuraterip.compute('%1', %2, 3); w = wave.open('%1'); "
                                  "print('%08x %08x %08x' % (v1, v2, "
                                  "zlib.crc32(w.readframes(w.getnframes()))))")
                       .arg(record["file"].toString())
                       .arg(record["track"].toInt()))
                .split(' ');
        QCOMPARE((QStringList{record["accurateRipV1"].toString(),
                              record["accurateRipV2"].toString(), record["crc32"].toString()}),
                 reference);
    }
    // A pattern with the fields; a "/" in a title names no folder.
    const QueltaResult named = runQuelta(
        {"cd", "rip", cue_, "--tracks", "1", "--out-dir", out.path(), "-o", "{track}-{title}.wav"});
    QCOMPARE(named.exitCode, 0);
    // The "/" of "First / One" becomes " - ", so the pattern {track}-{title} gives "1-First -
    // One.wav".
    QVERIFY(QFileInfo::exists(out.filePath("1-First - One.wav")));
    // A paranoid read of an image gives the same.
    const QueltaResult verified =
        runQuelta({"cd", "rip", cue_, "--paranoia", "--tracks", "1", "-o", out.filePath("p.wav")});
    QCOMPARE(verified.exitCode, 0);
    // Whole files are compared, headers included.
    QCOMPARE(readBytes(out.filePath("p.wav")), readBytes(out.filePath("Album - 01.wav")));
}

// Images are numbered after the drives, as the window lists them, and a
// number names the same disc as its sheet.
void CdCommandTest::drivesNumberTheImages() {
    const QString other = path("other.cue");
    writeDiscImage(other, {{toneSamples(588 * 3, 1000)}});
    // Images are separated by ':'; both runs happen before the variable is unset, and the image
    // numbers follow whatever real drives are listed.
    qputenv("QUELTA_CD_IMAGES", QFile::encodeName(cue_ + ':' + other));
    const QueltaResult drives = runQuelta({"--json", "cd", "drives"});
    const QueltaResult byNumber =
        runQuelta({"--json", "cd", "tracks", QString::number(drives.jsonLines().size())});
    qunsetenv("QUELTA_CD_IMAGES");
    QCOMPARE(drives.exitCode, 0);
    const QList<QJsonObject> listed = drives.jsonLines();
    QVERIFY(listed.size() >= 2);
    QCOMPARE(listed[listed.size() - 2]["path"].toString(), cue_);
    QCOMPARE(listed.last()["name"].toString(), "Disc image: other.cue");
    QCOMPARE(listed.last()["number"].toInt(), listed.size());
    QCOMPARE(byNumber.exitCode, 0);
    QCOMPARE(byNumber.jsonLines().size(), 1);
    QCOMPARE(byNumber.jsonLines()[0]["sectors"].toInt(), 3);
}

// The IDs of the image's table of contents (its tracks' sectors, laid end
// to end) as libdiscid's Python binding computes them.
void CdCommandTest::idAgreesWithLibdiscid() {
    const QueltaResult result = runQuelta({"--json", "cd", "id", cue_});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.jsonLines().size(), 1);
    const QJsonObject disc = result.jsonLines().first();
    QStringList offsets;
    // Offsets begin at 150 sectors, the two-second lead-in that disc IDs count, and each track
    // adds its padded sectors: 44,107 frames pad to 76 sectors, so the second track starts at 226,
    // and start ends as the lead-out.
    int start = 150;
    for (const QByteArray& samples : sources_) {
        offsets << QString::number(start);
        start += int(paddedToSectors(samples).size() / 2352);
    }
    // libdiscid.put gets first track 1, last track 3, the lead-out and the offsets.
    const QStringList reference =
        python(QStringLiteral("import libdiscid; d = libdiscid.put(1, 3, %1, [%2]); "
                              "print(d.id, d.freedb_id, d.submission_url)")
                   .arg(start)
                   .arg(offsets.join(',')))
            .split(' ');
    QCOMPARE((QStringList{disc["musicBrainz"].toString(), disc["freedb"].toString(),
                          disc["submissionUrl"].toString()}),
             reference);
    // The AccurateRip path ends in the freedb ID, tying it to the same table of contents.
    QVERIFY(disc["accurateRipPath"].toString().endsWith(
        QStringLiteral("-%1.bin").arg(disc["freedb"].toString())));
}

// The rip's CUE sheet lays the WAVs out as the image's tracks lie, as cdrdao
// reads both; the log is intact as written and an edit of one character shows.
void CdCommandTest::cueAndLogBesideTheTracks() {
    QTemporaryDir out;
    const QueltaResult result =
        runQuelta({"cd", "rip", cue_, "--cue", "--log", "--out-dir", out.path()});
    QCOMPARE(result.exitCode, 0);
    const QString sheet = out.filePath("Album.cue");
    const QString log = out.filePath("Album.log");
    // cdrdao resolves file names from the current directory, so each layout is taken from inside
    // its sheet's folder: out for the rip, then dir_ for the image, where the directory is left
    // set.
    const auto layout = [](const QString& cue) {
        ToolResult toc = runTool("cdrdao", {"show-toc", QFileInfo(cue).fileName()}, 60000);
        QStringList lines;
        for (const QByteArray& line : (toc.out + toc.err).split('\n'))
            if (line.contains("START") || line.contains("END"))
                lines << QString::fromUtf8(line.trimmed());
        return lines;
    };
    QDir::setCurrent(out.path());
    const QStringList ripped = layout(sheet);
    QDir::setCurrent(dir_.path());
    QCOMPARE(ripped.size(), 6);
    QCOMPARE(ripped, layout(cue_));
    QVERIFY(readBytes(sheet).contains("TITLE \"Second\""));

    const QByteArray text = readBytes(log);
    // The log names the disc by the same MusicBrainz ID that `cd id` reports.
    QVERIFY(text.contains(runQuelta({"--json", "cd", "id", cue_})
                              .jsonLines()
                              .first()["musicBrainz"]
                              .toString()
                              .toUtf8()));
    QCOMPARE(runQuelta({"cd", "check-log", log}).exitCode, 0);
    QByteArray edited = text;
    // Swaps the first digit after "CRC32: " between '0' and '1', so the stored checksum no longer
    // fits the text.
    const qsizetype crc = edited.indexOf("CRC32: ") + 7;
    edited[crc] = edited[crc] == '0' ? '1' : '0';
    writeBytes(out.filePath("edited.log"), edited);
    writeBytes(out.filePath("plain.log"), "no checksum here\n");
    // Checked together (intact, edited, and with no checksum at all), the run gives exit code 1;
    // alone, the edited log gives 6 and the plain one 3.
    const QueltaResult checked = runQuelta(
        {"--json", "cd", "check-log", log, out.filePath("edited.log"), out.filePath("plain.log")});
    QCOMPARE(checked.exitCode, 1);
    QCOMPARE(runQuelta({"cd", "check-log", out.filePath("edited.log")}).exitCode, 6);
    QCOMPARE(runQuelta({"cd", "check-log", out.filePath("plain.log")}).exitCode, 3);

    // A sheet that would land on the image's own is refused, even with overwrite.
    const QString other = path("beside.cue");
    writeDiscImage(other, {{toneSamples(588 * 3, 1000)}});
    const QByteArray sheetBefore = readBytes(other);
    const QueltaResult beside = runQuelta(
        {"cd", "rip", other, "--cue", "--on-exist", "overwrite", "-o", path("beside-track.wav")});
    QCOMPARE(beside.exitCode, 1);
    // The bytes are compared, not only the exit code, to show that the image's sheet was left as
    // it was.
    QCOMPARE(readBytes(other), sheetBefore);
}

// +667 is more than one 588-frame sector; the negative rows on the first track read from before
// frame zero.
void CdCommandTest::offsetShiftsTheSamples_data() {
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("track");
    QTest::newRow("+6, first track") << 6 << 1;
    QTest::newRow("-30, first track: silence before the disc") << -30 << 1;
    QTest::newRow("-30, last track") << -30 << 2;
    QTest::newRow("+667, first track") << 667 << 1;
    QTest::newRow("+667, last track: silence past the lead-out") << 667 << 2;
}

// On a disc whose every frame tells its sector and place, a rip with an
// offset holds exactly the frames that lie that far along, and silence
// beyond the disc's edges.
void CdCommandTest::offsetShiftsTheSamples() {
    QFETCH(int, offset);
    QFETCH(int, track);
    constexpr int Sectors = 10; // per track
    const QString cue = path("numbered.cue");
    // Written once and kept in dir_ for the later rows.
    if (!QFileInfo::exists(cue))
        writeDiscImage(cue, {{numberedSectors(0, Sectors)}, {numberedSectors(Sectors, Sectors)}});
    QTemporaryDir out;
    const QString wav = out.filePath("t.wav");
    const QueltaResult result = runQuelta({"cd", "rip", cue, "--tracks", QString::number(track),
                                           "--offset", QString::number(offset), "-o", wav});
    QCOMPARE(result.exitCode, 0);
    QByteArray expected;
    // The read starts at the track's first frame moved by the offset: track 2 with +667 starts at
    // 10*588+667 = 6,547, and its last 667 frames lie past the disc's 11,760 frames, so they must
    // be silent.
    const int first = (track - 1) * Sectors * 588 + offset;
    for (int frame = first; frame < first + Sectors * 588; ++frame) {
        const bool onDisc = frame >= 0 && frame < 2 * Sectors * 588;
        uchar sample[4];
        // The expected frame holds the sector number in its first 16-bit sample and the frame's
        // place in that sector in its second; frames off the disc are zero.
        qToLittleEndian<quint16>(quint16(onDisc ? frame / 588 : 0), sample);
        qToLittleEndian<quint16>(quint16(onDisc ? frame % 588 : 0), sample + 2);
        expected.append(reinterpret_cast<const char*>(sample), 4);
    }
    QCOMPARE(riffView(wav)["dataMd5"].toString(),
             QString(QCryptographicHash::hash(expected, QCryptographicHash::Md5).toHex()));
}

void CdCommandTest::exitCodes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("written");
    // The BIN is cut to 4 sectors while its sheet describes 20, so track 2 lies past the end of
    // the file.
    const QString shortBin = path("short.cue");
    writeDiscImage(shortBin, {{noiseSamples(588 * 10, 5)}, {noiseSamples(588 * 10, 6)}});
    QFile bin(path("short.bin"));
    QVERIFY(bin.resize(2352 * 4));
    const QString out = path("codes");
    QDir().mkpath(out);
    // taken.wav holding "kept" must survive every row; exitCodes checks that it is there and that
    // its content is unchanged.
    writeBytes(out + "/taken.wav", "kept");
    const QString to = out + "/{track}.wav";
    QTest::newRow("missing sheet")
        << QStringList{"cd", "tracks", path("none.cue")} << 3 << QStringList{"taken.wav"};
    QTest::newRow("no such drive number")
        << QStringList{"cd", "tracks", "999"} << 3 << QStringList{"taken.wav"};
    QTest::newRow("neither drive nor sheet")
        << QStringList{"cd", "rip", path("disc.bin")} << 3 << QStringList{"taken.wav"};
    QTest::newRow("BIN shorter than its sheet")
        << QStringList{"cd", "rip", shortBin, "--tracks", "2", "-o", to} << 4
        << QStringList{"taken.wav"};
    QTest::newRow("bad track list") << QStringList{"cd", "rip", cue_, "--tracks", "2-x", "-o", to}
                                    << 2 << QStringList{"taken.wav"};
    QTest::newRow("track not on the disc")
        << QStringList{"cd", "rip", cue_, "--tracks", "1-4", "-o", to} << 3
        << QStringList{"taken.wav"};
    QTest::newRow("unknown field") << QStringList{"cd", "rip", cue_, "-o", out + "/{album}.wav"}
                                   << 2 << QStringList{"taken.wav"};
    // Exit 1, and the existing file stays as it was.
    QTest::newRow("existing target kept")
        << QStringList{"cd", "rip", cue_, "--tracks", "1", "-o", out + "/taken.wav"} << 1
        << QStringList{"taken.wav"};
    // One name for several tracks: each gets its "-NN", as in the window.
    QTest::newRow("one name, several tracks")
        << QStringList{"cd", "rip", cue_, "--tracks", "1,2", "-o", out + "/taken.wav"} << 0
        << QStringList{"taken-01.wav", "taken-02.wav", "taken.wav"};
    QTest::newRow("dry run") << QStringList{"cd", "rip", cue_, "-n", "-o", to} << 0
                             << QStringList{"taken.wav"};
    QTest::newRow("no drive given") << QStringList{"cd", "rip"} << 2 << QStringList{"taken.wav"};
}

void CdCommandTest::exitCodes() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QStringList, written);
    const QString out = path("codes");
    // Everything but taken.wav is cleared, so each row starts from the same folder.
    for (const QString& name : entries(out))
        if (name != "taken.wav")
            QFile::remove(out + '/' + name);
    const QueltaResult result = runQuelta(arguments);
    QCOMPARE(result.exitCode, exitCode);
    // Exit codes 0 and 2 are exempt from the standard-error check.
    if (exitCode != 0 && exitCode != 2)
        QVERIFY2(!result.err.isEmpty(), "a failure says why on standard error");
    QCOMPARE(entries(out), written);
    QCOMPARE(readBytes(out + "/taken.wav"), QByteArray("kept"));
}

// SIGINT mid-rip: exit 130, and nothing under the running track's name.
void CdCommandTest::interruptLeavesNoPartialFile() {
    const QString longDisc = path("long.cue");
    // Two minutes of noise, so the rip is still running when the signal arrives.
    writeDiscImage(longDisc, {{noiseSamples(44100, 7).repeated(120)}});
    QTemporaryDir out;
    QProcess quelta;
    quelta.start(queltaProgram(), {"--json", "--progress", "cd", "rip", longDisc, "--paranoia",
                                   "--out-dir", out.path()});
    // The signal is sent only after the first output, so the rip has started writing.
    QVERIFY(quelta.waitForReadyRead(60000)); // the first progress line
    ::kill(static_cast<pid_t>(quelta.processId()), SIGINT);
    QVERIFY(quelta.waitForFinished(30000));
    QCOMPARE(quelta.exitCode(), 130);
    // No entries at all: neither the track's WAV nor any other file is left behind.
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// An image burned from WAVs of odd lengths (one shorter than four seconds)
// gives each source back through cd-paranoia, then the silence up to its
// whole sectors, or up to four seconds; a simulated
// burn writes nothing.
void CdCommandTest::burnWritesAnImageCdParanoiaReads() {
    QTemporaryDir work;
    // The second source, 10 sectors and one frame, is shorter than four seconds; at 75 sectors a
    // second it comes back as 300 sectors.
    const QList<qint64> frames{44100 * 5 + 3, 588 * 10 + 1, 44100 * 4 + 588};
    QStringList wavs;
    QList<QByteArray> samples;
    for (int i = 0; i < frames.size(); ++i) {
        wavs << work.filePath(QStringLiteral("in%1.wav").arg(i));
        samples << writeCdWav(wavs.last(), frames[i], 10 + i);
    }
    const QString images = work.filePath("images");
    // --simulate must exit 0 without creating the image folder.
    const QueltaResult simulated =
        runQuelta(QStringList{"cd", "burn", "--simulate", "--image", images} + wavs);
    QCOMPARE(simulated.exitCode, 0);
    QVERIFY(!QFileInfo::exists(images));

    const QueltaResult result =
        runQuelta(QStringList{"--json", "cd", "burn", "--image", images} + wavs);
    QCOMPARE(result.exitCode, 0);
    const QList<QJsonObject> records = result.jsonLines();
    // Three track records, then a last record whose image names the sheet.
    QCOMPARE(records.size(), 4);
    QCOMPARE(records[1]["path"].toString(), wavs[1]);
    QCOMPARE(records[1]["sectors"].toInt(), 300); // padded to four seconds
    const QString cue = records.last()["image"].toString();
    QCOMPARE(QFileInfo(cue).path(), images);
    for (int track = 1; track <= 3; ++track) {
        const QString back = work.filePath("back.wav");
        runToolOrThrow("cd-paranoia", {"-c", "-d", cue, "-Z", "-w", QString::number(track), back});
        const QByteArray got = wavSamples(back);
        // Whole sectors: the source, then zero bytes up to the end.
        QCOMPARE(got.size(), records[track - 1]["sectors"].toInt() * 2352);
        QVERIFY(got.startsWith(samples[track - 1]));
        QCOMPARE(got.mid(samples[track - 1].size()).count('\0'),
                 got.size() - samples[track - 1].size());
    }
}

// A burn read back matches its sources; the same image with one byte of
// its second track changed fails verification, naming that track.
void CdCommandTest::burnVerifyFindsAChangedByte() {
    QTemporaryDir work;
    QStringList wavs;
    for (int i = 0; i < 3; ++i) {
        wavs << work.filePath(QStringLiteral("v%1.wav").arg(i));
        // The first WAV is 176,400 frames, exactly 300 sectors, which puts track 2's first byte at
        // 300*2352 in the BIN.
        writeCdWav(wavs.last(), 44100 * 4 + 17 * i, 40 + i);
    }
    const QString images = work.filePath("images");
    const QueltaResult burned =
        runQuelta(QStringList{"--json", "cd", "burn", "--verify", "--image", images} + wavs);
    QCOMPARE(burned.exitCode, 0);
    int verified = 0;
    QString cue;
    for (const QJsonObject& record : burned.jsonLines()) {
        verified += record["verified"].toBool();
        // The image path is taken from whichever record names it.
        cue = record["image"].toString().isEmpty() ? cue : record["image"].toString();
    }
    QCOMPARE(verified, 3);

    // One byte of track 2 changed after the write: `cd verify` names that track.
    QFile bin(QFileInfo(cue).path() + '/' + QFileInfo(cue).completeBaseName() + ".bin");
    QVERIFY(bin.open(QIODevice::ReadWrite));
    const qint64 inSecondTrack = 300 * 2352 + 1000; // track 1 is 300 sectors long
    QVERIFY(bin.seek(inSecondTrack));
    char byte = 0;
    QVERIFY(bin.getChar(&byte));
    QVERIFY(bin.seek(inSecondTrack));
    // XOR with 1 changes the byte whatever its value was.
    QVERIFY(bin.putChar(char(byte ^ 0x01)));
    bin.close();
    const QueltaResult checked = runQuelta(QStringList{"--json", "cd", "verify", cue} + wavs);
    QCOMPARE(checked.exitCode, 6);
    QStringList failed;
    for (const QJsonObject& record : checked.jsonLines())
        if (record["type"] == "error")
            failed << record["path"].toString();
    QCOMPARE(failed, QStringList{wavs[1]});
    QVERIFY(checked.out.contains("Track 2 as written differs"));
}

void CdCommandTest::burnRefusals_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    const QString wav = path("burn.wav");
    writeCdWav(wav, 44100, 9);
    const QString mono = path("mono.wav");
    // The file begins with RIFF but is no WAVE file, so it can only be refused by its content.
    writeBytes(mono, "RIFF not really a wave file");
    const QString images = path("refused");
    QTest::newRow("a file that is no CD WAV among good ones")
        << QStringList{"cd", "burn", "--image", images, wav, mono} << 3;
    QTest::newRow("missing file") << QStringList{"cd",   "burn", "--image",
                                                 images, wav,    path("none.wav")}
                                  << 3;
    QTest::newRow("no such recorder") << QStringList{"cd", "burn", "--device", "999", wav} << 3;
    QTest::newRow("an image is no recorder")
        << QStringList{"cd", "burn", "--device", cue_, wav} << 2;
    // --device and --image together is an argument error, exit 2.
    QTest::newRow("both recorders")
        << QStringList{"cd", "burn", "--device", "1", "--image", images, wav} << 2;
    QTest::newRow("dry run") << QStringList{"cd", "burn", "-n", "--image", images, wav} << 0;
    // One minute holds 4350 sectors after the pregap; 20 tracks of four seconds need 6000.
    QTest::newRow("more than the disc holds")
        << QStringList{"cd", "burn", "--capacity", "1", "--image", images} + QStringList(20, wav)
        << 4;
}

void CdCommandTest::burnRefusals() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    const QueltaResult result = runQuelta(arguments);
    QCOMPARE(result.exitCode, exitCode);
    // No row may create the image folder, not even the dry run.
    QVERIFY(!QFileInfo::exists(path("refused")));
}

QTEST_GUILESS_MAIN(CdCommandTest)
#include "CdCommandTest.moc"
