/*
 * Tests the CD reader against cue/BIN disc images that the tests build. The tests check the drive
 * list, byte-exact WAV output, refusal reasons, cancelling and failed writes. initTestCase writes
 * a three-track image and has cd-paranoia and bchunk extract each track, so later tests can
 * compare the reader's WAVs with theirs. A test picks an image through selectImage, which hands it
 * to initAspi by environment variable and selects its drive by name. It then reads a track through
 * rip, which gathers the ripProgress and ripDone signals of one asynchronous read.
 */
#include "core/cd/CdioReader.h"

#include "core/ComponentError.h"
#include "core/cd/CdioDisc.h"
#include "core/cd/DiscImageFolder.h"
#include "support/AudioDiscImage.h"
#include "support/TestFiles.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

// Lets TocEntry be the element of a QTest data column, as trackEndsFollowTheSessions_data needs.
Q_DECLARE_METATYPE(TocEntry)

namespace {

// Lists every name in the folder, hidden and system ones too, so a test can prove that a refused,
// failed or cancelled read left no partial or temporary file behind.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// One read through the reader, with everything it reported.
struct Rip {
    // Stays -1 until ripTrack's return value is stored; an accepted read returns 0 even when it
    // later fails through ripDone.
    int result = -1;
    QList<int> progress;
    // Lets a test check that 1000 is reported only once the WAV exists under its name.
    QList<bool> targetThere; // when each progress report arrived
    // An empty string marks a read that ended without failure.
    QStringList ends;        // each ripDone's failure
};

// Reads `track` of the current drive into `path` and waits for its end;
// `cancel` cancels the read as soon as it has started.
Rip rip(ACD& reader, int track, const QString& path, bool cancel = false) {
    Rip run;
    // Both lambdas capture `run` and `path` by reference, so both connections are cut before
    // returning; otherwise a later read on the same reader would write into this finished call's
    // locals.
    const QMetaObject::Connection progress =
        QObject::connect(&reader, &ACD::ripProgress, [&](int thousandths) {
            run.progress << thousandths;
            run.targetThere << QFile::exists(path);
        });
    const QMetaObject::Connection done = QObject::connect(
        &reader, &ACD::ripDone, [&](const QString& failure) { run.ends << failure; });
    run.result = reader.ripTrack(track, path);
    // The cancel comes right after ripTrack returns, while the worker is still reading.
    if (cancel)
        reader.cancelRip();
    // On timeout a failure text is appended, so the comparisons fail with a readable reason.
    if (!QTest::qWaitFor([&] { return !run.ends.isEmpty(); }, 60000))
        run.ends << QStringLiteral("no end within a minute");
    QTest::qWait(50); // nothing may follow the end
    QObject::disconnect(progress);
    QObject::disconnect(done);
    return run;
}

// Makes the image `cue` (from the environment) the current drive.
void selectImage(ACD& reader, const QString& cue) {
    // The variable is unset right after initAspi, so later initAspi calls list only the images
    // given to them.
    qputenv("QUELTA_CD_IMAGES", QFile::encodeName(cue));
    QCOMPARE(reader.initAspi(), 0);
    qunsetenv("QUELTA_CD_IMAGES");
    // Images are found by their listed name, which comes after the machine's own drives; reaching
    // QFAIL marks the test failed.
    const QString name = QStringLiteral("Disc image: ") + QFileInfo(cue).fileName();
    for (int drive = 1; drive <= reader.driveCount(); ++drive)
        if (reader.driveName(drive) == name)
            return reader.selectDrive(drive);
    QFAIL("the image is not listed");
}

// A sheet over 300 numbered sectors: track 1 from sector 0, track 2's gap
// (INDEX 00) from 100 and its INDEX 01 at 110, track 3 from 200.
// `ofTrack2` and `ofTrack3` are lines added to those tracks.
QByteArray variantSheet(const QByteArray& fileLine, const QByteArray& ofTrack2 = {},
                        const QByteArray& ofTrack3 = {}) {
    // Worked times: MSF 00:01:25 is 1×75+25 = 100 sectors, 00:01:35 is 110 and 00:02:50 is 200.
    // `ofTrack2` lands after track 2's INDEX 01, `ofTrack3` before track 3's.
    return "REM GENRE Test\nCATALOG 0000000000000\nPERFORMER \"Someone\"\n" + fileLine +
           "\n  TRACK 01 AUDIO\n    FLAGS DCP\n    INDEX 01 00:00:00\n"
           "  TRACK 02 AUDIO\n    ISRC XXABC0000001\n    INDEX 00 00:01:25\n"
           "    INDEX 01 00:01:35\n" +
           ofTrack2 + "  TRACK 03 AUDIO\n" + ofTrack3 + "    INDEX 01 00:02:50\n";
}

// Files of this process may grow to `bytes` while it lives; a write past that
// fails (EFBIG) instead of ending the process.
class FileSizeLimit {
  public:
    // SIGXFSZ is ignored before the limit drops, since its default action ends the process; the
    // old handler is kept for the destructor.
    explicit FileSizeLimit(rlim_t bytes) : previousHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
        getrlimit(RLIMIT_FSIZE, &before_);
        // Only the soft limit changes; the hard limit stays, so the destructor may raise the soft
        // one back.
        const rlimit limit{bytes, before_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit is restored before the signal handler, so no write meets the lowered limit
        // once the default action is back.
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, previousHandler_);
    }

  private:
    void (*previousHandler_)(int);
    rlimit before_{};
};

} // namespace

// Qt runs the private slots in declaration order, with initTestCase first, so the shared image and
// tool outputs exist for every test.
class CdioReaderTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Sheet of the shared three-track image; its BIN is disc.bin beside it, as bchunk is given.
    QString cue;
    // Samples of tracks 1 to 3, indexed by track minus one.
    QList<QByteArray> sources;

    QString path(const QString& name) const { return dir.filePath(name); }

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        // Lengths that are no whole number of sectors (588 frames each).
        sources = {noiseSamples(44100 + 7, 1), toneSamples(588 * 50 + 1, 440),
                   noiseSamples(2 * 44100 + 300, 3)};
        // The lengths span 76, 51 and 151 sectors: 44107 frames are 75 sectors and 7 frames, 29401
        // are 50 and 1, 88500 are 150.5. Track 2 thus holds sectors 76 to 126.
        cue = path("disc.cue");
        writeDiscImage(cue,
                       {{sources[0]}, {sources[1], QStringLiteral("Second Tone")}, {sources[2]}});
        QDir(dir.path()).mkdir("tools");
        for (int track = 1; track <= 3; ++track)
            runToolOrThrow("cd-paranoia", {"-c", "-d", cue, "-w", QString::number(track),
                                           path("tools/paranoia%1.wav").arg(track)});
        runToolOrThrow("bchunk", {"-w", path("disc.bin"), cue, path("tools/bchunk")});
    }

    void listsTheImagesAfterTheDrives() {
        // Images are listed after the machine's drives, so image drives start at drives + 1.
        const int drives = static_cast<int>(machineCdDrives().size());
        CdioReader reader;
        QCOMPARE(reader.initAspi(), 0); // no images yet: the drives alone, none is no failure
        QCOMPARE(reader.driveCount(), drives);

        const QString folder = discImageFolder();
        QVERIFY(QDir().mkpath(folder));
        const DiscTrack tone{toneSamples(588, 1000)};
        // Written in reverse name order, so the expected list proves the folder's images are
        // sorted.
        for (const char* name : {"b.cue", "a.cue"})
            writeDiscImage(folder + "/" + name, {tone});
        writeBytes(folder + "/notes.txt", "not a disc");
        writeDiscImage(path("added.cue"), {tone});
        writeDiscImage(path("env.cue"), {tone});
        // A folder is refused as an image.
        QVERIFY_THROWS_EXCEPTION(ComponentError, reader.addDiscImage(dir.path()));
        reader.addDiscImage(path("added.cue"));
        // Added twice so the list can show it only once.
        reader.addDiscImage(path("added.cue"));
        // The environment names an image of the folder again, and an empty entry.
        qputenv("QUELTA_CD_IMAGES", QFile::encodeName(path("env.cue") + "::" + folder + "/a.cue"));
        // Expected order: folder images sorted by name, then environment images, then added ones.
        // notes.txt, the empty entry and the repeated a.cue add nothing.
        QCOMPARE(reader.initAspi(), 0);
        qunsetenv("QUELTA_CD_IMAGES");
        QStringList images;
        for (int drive = drives + 1; drive <= reader.driveCount(); ++drive)
            images << reader.driveName(drive);
        QCOMPARE(images, QStringList({"Disc image: a.cue", "Disc image: b.cue",
                                      "Disc image: env.cue", "Disc image: added.cue"}));
        // Drives are numbered 1 to driveCount; a number on either side gives an empty name.
        QCOMPARE(reader.driveName(0), QString());
        QCOMPARE(reader.driveName(reader.driveCount() + 1), QString());
        reader.selectDrive(drives + 1);
        QCOMPARE(reader.trackCount(), 1);
        // A number past the list is expected to leave no drive, so the count drops from the
        // image's 1 to 0.
        reader.selectDrive(reader.driveCount() + 1);
        QCOMPARE(reader.trackCount(), 0);
        QVERIFY(QDir(folder).removeRecursively());
    }

    // Each WAV holds the track's samples and then only the zeros of its last
    // sector, byte for byte what cd-paranoia and bchunk write; the drives' way
    // of reading (full paranoia) gives the same on an image.
    void eachTrackIsItsSamplesAsTheToolsWriteThem_data() {
        QTest::addColumn<CdioReader::ImageReading>("reading");
        QTest::newRow("plain") << CdioReader::ImageReading::Plain;
        QTest::newRow("full paranoia") << CdioReader::ImageReading::Verified;
    }
    void eachTrackIsItsSamplesAsTheToolsWriteThem() {
        QFETCH(CdioReader::ImageReading, reading);
        // The reading mode passed here decides how images are read; both modes must give identical
        // bytes.
        CdioReader reader(reading);
        selectImage(reader, cue);
        QCOMPARE(reader.trackCount(), 3);
        for (int track = 1; track <= 3; ++track) {
            // One target path serves every track, and its folder is removed after each, so every
            // read starts with no file in place.
            const QString out = path("out/track.wav");
            QDir(dir.path()).mkpath("out");
            const Rip run = rip(reader, track, out);
            QCOMPARE(run.result, 0);
            QCOMPARE(run.ends, QStringList{QString()});
            // Track 1's 44107 frames are padded to 76×588 = 44688 frames; cdWavHeader gives the
            // WAV header for that many bytes.
            const QByteArray padded = paddedToSectors(sources[track - 1]);
            const QByteArray wav = readBytes(out);
            QCOMPARE(wav, cdWavHeader(padded.size()) + padded);
            QCOMPARE(wav, readBytes(path("tools/paranoia%1.wav").arg(track)));
            // bchunk numbers its files with two digits, so track 1 is compared with
            // tools/bchunk01.wav.
            QCOMPARE(wav, readBytes(path("tools/bchunk%1.wav").arg(track, 2, 10, QChar('0'))));
            // Thousandths rise; 1000 comes once, when the file has its name, and not before.
            QVERIFY(!run.progress.isEmpty());
            for (int i = 1; i < run.progress.size(); ++i)
                QVERIFY(run.progress[i] > run.progress[i - 1]);
            QCOMPARE(run.progress.last(), 1000);
            QCOMPARE(run.progress.count(1000), 1);
            QVERIFY(run.targetThere.last());
            QVERIFY(QDir(path("out")).removeRecursively());
        }
    }

    void brokenImagesAreRefusedWithTheirReason_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("track");
        QTest::addColumn<bool>("opens"); // whether its tracks can be counted
        QTest::addColumn<QString>("reason");
        // Reasons are matched as substrings of the failure text.
        QTest::newRow("missing BIN") << "missing bin" << 1 << false << "broken.bin\": no such file";
        QTest::newRow("BIN cut in track 2") << "cut" << 2 << true << "does not fit";
        QTest::newRow("BIN cut in the last sector") << "cut last" << 3 << true << "does not fit";
        QTest::newRow("data track") << "data" << 2 << true << "Track 2 is a data track";
        QTest::newRow("garbage text") << "garbage" << 1 << false << "not a disc image";
        QTest::newRow("several FILEs") << "files" << 1 << false << "names several files";
        QTest::newRow("pipe for a sheet") << "pipe" << 1 << false << "named pipe";
        QTest::newRow("track past the last") << "none" << 4 << true << "no track 4";
    }
    void brokenImagesAreRefusedWithTheirReason() {
        QFETCH(QString, fault);
        QFETCH(int, track);
        QFETCH(bool, opens);
        QFETCH(QString, reason);
        QTemporaryDir broken;
        const QString sheet = broken.filePath("broken.cue");
        const QString bin = broken.filePath("broken.bin");
        QList<DiscTrack> tracks{{sources[0]}, {sources[1]}, {sources[2]}};
        if (fault == "data")
            tracks[1].mode = "MODE1/2352";
        writeDiscImage(sheet, tracks);
        // The intact BIN is kept so the cut cases can write shortened copies of it.
        const QByteArray image = readBytes(bin);
        if (fault == "missing bin")
            QFile::remove(bin);
        // 100 sectors keep track 1 whole but only sectors 76 to 99 of track 2, so the tracks still
        // count while track 2 cannot be read.
        if (fault == "cut")
            writeBytes(bin, image.left(100 * 2352)); // track 2 holds sectors 76 to 126
        // Chopping 1000 bytes leaves track 3's last sector short of its 2352 bytes.
        if (fault == "cut last")
            writeBytes(bin, image.chopped(1000));
        if (fault == "garbage")
            writeBytes(sheet, noiseSamples(300, 9));
        if (fault == "files")
            writeBytes(sheet, readBytes(sheet) + "FILE \"other.bin\" BINARY\n  TRACK 04 AUDIO\n"
                                                 "    INDEX 01 00:00:00\n");
        if (fault == "pipe") {
            QFile::remove(sheet);
            // A FIFO takes the sheet's place; reading it would wait for a writer, so the reader
            // must refuse it by its file type.
            QCOMPARE(mkfifo(QFile::encodeName(sheet).constData(), 0600), 0);
        }
        CdioReader reader;
        selectImage(reader, sheet);
        // Sheets that cannot be read make the direct count throw ComponentError instead of
        // returning 0.
        if (opens)
            QCOMPARE(reader.trackCount(), 3);
        else
            QVERIFY_THROWS_EXCEPTION(ComponentError, reader.trackCount());
        // The count on a worker gives the same, or the same reason.
        QSignalSpy counted(&reader, &ACD::tracksCounted);
        reader.countTracks();
        QVERIFY(counted.wait(20000));
        // tracksCounted carries the count and a failure text: 3 with no text, or 0 with the
        // reason.
        QCOMPARE(counted.first().at(0).toInt(), opens ? 3 : 0);
        QCOMPARE(counted.first().at(1).toString().isEmpty(), opens);
        if (!opens)
            QVERIFY2(counted.first().at(1).toString().contains(reason),
                     qPrintable(counted.first().at(1).toString()));
        QTemporaryDir out;
        const Rip run = rip(reader, track, out.filePath("track.wav"));
        // The read is accepted, and its failure arrives once, through ripDone only.
        QCOMPARE(run.result, 0);
        QCOMPARE(run.ends.size(), 1);
        QVERIFY2(run.ends[0].contains(reason), qPrintable(run.ends[0]));
        QCOMPARE(entries(out.path()), QStringList());
    }

    // Sheets as other tools write them. Each case's folder holds the sheet
    // and, under the sheet's own name, a BIN it does not name, whose sectors
    // are numbered from 5000: a WAV taken from it would show.
    void sheetVariantsReadTheSectorsTheyName_data() {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QString>("sheetName");
        QTest::addColumn<QString>("binName"); // where the numbered BIN is; none when empty
        QTest::addColumn<bool>("bigEndian");
        QTest::addColumn<int>("track");
        QTest::addColumn<int>("first");   // the sectors the WAV must hold
        QTest::addColumn<int>("sectors"); // 0: refused
        QTest::addColumn<QString>("reason");
        const QByteArray file = "FILE \"numbered.bin\" BINARY";
        const QByteArray plain = variantSheet(file);
        // Rows that must be read; their reason stays empty.
        const auto read = [](const char* name, const QByteArray& sheet, int track, int first,
                             int sectors, const QString& sheetName = "sheet.cue",
                             const QString& bin = "numbered.bin", bool bigEndian = false) {
            QTest::newRow(name) << sheet << sheetName << bin << bigEndian << track << first
                                << sectors << QString();
        };
        // Rows that must be refused; each asks for track 2 and expects no WAV.
        const auto refused = [](const char* name, const QByteArray& sheet, const QString& reason) {
            QTest::newRow(name) << sheet << "sheet.cue"
                                << "numbered.bin" << false << 2 << 0 << 0 << reason;
        };
        // Track 1 runs up to track 2's INDEX 01, so it keeps the gap from 100: 110 sectors from 0.
        read("gap ends the track before", plain, 1, 0, 110);
        read("track after a gap", plain, 2, 110, 90);
        read("last track", plain, 3, 200, 100);
        // The expected sectors equal the plain sheet's, so these gaps take no sectors of the BIN.
        const QByteArray gaps =
            variantSheet(file, "    POSTGAP 00:01:00\n", "    PREGAP 00:02:00\n");
        read("POSTGAP", gaps, 2, 110, 90);
        read("PREGAP", gaps, 3, 200, 100);
        read("CRLF and tabs", QByteArray(plain).replace("\n", "\r\n").replace("  ", "\t"), 2, 110,
             90);
        read("byte-order mark and UTF-8 title",
             "\xEF\xBB\xBFTITLE \"K\xC3\xB6ln \xE2\x80\x93 Live\"\n" + plain, 3, 200, 100);
        read("lower-case keywords", plain.toLower(), 2, 110, 90);
        read("unquoted FILE name", variantSheet("FILE numbered.bin BINARY"), 2, 110, 90);
        read("FILE names another BIN", variantSheet("FILE \"new rip.bin\" BINARY"), 3, 200, 100,
             "sheet.cue", "new rip.bin");
        // This BIN lies in the shared dir, outside the case's temporary folder, which is why the
        // test removes it itself.
        read(
            "FILE names a BIN elsewhere",
            variantSheet("FILE \"" + dir.filePath("elsewhere/numbered.bin").toUtf8() + "\" BINARY"),
            2, 110, 90, "sheet.cue", dir.filePath("elsewhere/numbered.bin"));
        // This BIN holds byte-swapped samples; the WAV must still equal the little-endian rows',
        // so the reader swaps them back.
        read("MOTOROLA", variantSheet("FILE \"numbered.bin\" MOTOROLA"), 2, 110, 90, "sheet.cue",
             "numbered.bin", true);
        // The decoy BIN is then Sheet.bin, from the sheet's base name.
        read("upper-case suffix", plain, 2, 110, 90, "Sheet.Cue");
        refused("FILE names a missing BIN", variantSheet("FILE \"missing.bin\" BINARY"),
                "missing.bin\": no such file.");
        refused("FILE of WAVE samples", variantSheet("FILE \"numbered.bin\" WAVE"),
                "as WAVE; only raw samples");
        refused("no FILE line", variantSheet("REM no file"), "it names no BIN file");
        // Frame 99 is past the 75 frames of a second; libcdio's parser rejects it, and its message
        // comes through with the sheet's name and line.
        refused("a time libcdio cannot read", QByteArray(plain).replace("00:01:35", "00:01:99"),
                "sheet.cue line 11: after word INDEX:; Invalid MSF string 00:01:99)");
        // 00:05:00 is 375 sectors, past the BIN's 300.
        refused("track past the BIN's end", QByteArray(plain).replace("00:02:50", "00:05:00"),
                "does not fit the disc image");
    }
    void sheetVariantsReadTheSectorsTheyName() {
        QFETCH(QByteArray, sheet);
        QFETCH(QString, sheetName);
        QFETCH(QString, binName);
        QFETCH(bool, bigEndian);
        QFETCH(int, track);
        QFETCH(int, first);
        QFETCH(int, sectors);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        const QString cuePath = folder.filePath(sheetName);
        writeBytes(cuePath, sheet);
        // The decoy numbers its sectors from 5000, so reading it instead of the named BIN would
        // change every sector of the WAV.
        writeBytes(folder.filePath(QFileInfo(sheetName).completeBaseName() + ".bin"),
                   numberedSectors(5000, 300));
        const QString bin = QDir(folder.path()).filePath(binName);
        QDir().mkpath(QFileInfo(bin).path());
        writeBytes(bin, numberedSectors(0, 300, bigEndian));
        // The guard also runs on an early return, so no numbered BIN stays in the shared dir.
        const auto removeBin = qScopeGuard([&bin] { QFile::remove(bin); });

        CdioReader reader(CdioReader::ImageReading::Verified);
        selectImage(reader, cuePath);
        QTemporaryDir out;
        const QString wav = out.filePath("track.wav");
        const Rip run = rip(reader, track, wav);
        // Refused rows expect one failure and no WAV.
        if (sectors == 0) {
            QCOMPARE(run.ends.size(), 1);
            QVERIFY2(run.ends[0].contains(reason), qPrintable(run.ends[0]));
            QVERIFY(!QFile::exists(wav));
            return;
        }
        QCOMPARE(run.ends, QStringList{QString()});
        QCOMPARE(reader.trackCount(), 3);
        // For track 2 of the plain sheet this is sectors 110 to 199 of the BIN, numbered from 0.
        const QByteArray expected = numberedSectors(first, sectors);
        QCOMPARE(readBytes(wav), cdWavHeader(expected.size()) + expected);
    }

    // A track ends where the next begins, except the last audio track of an
    // Enhanced CD, whose data session follows 11400 sectors after its end.
    void trackEndsFollowTheSessions_data() {
        QTest::addColumn<QList<TocEntry>>("toc"); // the tracks, then the lead-out
        QTest::addColumn<int>("lastSession");
        QTest::addColumn<QList<int>>("ends");
        // In these rows the bool marks audio (true) or data (false).
        QTest::newRow("one session")
            << QList<TocEntry>{{0, true}, {1000, true}, {2000, true}, {3000, false}} << 0
            << QList<int>{1000, 2000, 3000};
        // The last audio track ends 11400 sectors before the data session: 20000 − 11400 = 8600.
        QTest::newRow("audio, then data in a second session")
            << QList<TocEntry>{{0, true}, {1000, true}, {20000, false}, {30000, false}} << 20000
            << QList<int>{1000, 20000 - 11400, 30000};
        // Only the track right before the last session is cut: 40000 − 11400 = 28600, while track
        // 1 still ends at 15000.
        QTest::newRow("two audio sessions, then data")
            << QList<TocEntry>{{0, true}, {15000, true}, {40000, false}, {45000, false}} << 40000
            << QList<int>{15000, 40000 - 11400, 45000};
        // With lastSession 0 each track ends where the next begins.
        QTest::newRow("data track first")
            << QList<TocEntry>{{0, false}, {5000, true}, {9000, true}, {12000, false}} << 0
            << QList<int>{5000, 9000, 12000};
        // 11000 − 11400 would fall below the track's start at 0, so the end stays at the next
        // start, 20000.
        QTest::newRow("session start that leaves no gap")
            << QList<TocEntry>{{0, true}, {20000, false}, {30000, false}} << 11000
            << QList<int>{20000, 30000};
    }
    void trackEndsFollowTheSessions() {
        QFETCH(QList<TocEntry>, toc);
        QFETCH(int, lastSession);
        QFETCH(QList<int>, ends);
        QList<int> got;
        // The list ends with the lead-out, so tracks are indices 0 to size − 2, and the last one
        // ends at the lead-out.
        for (int track = 0; track + 1 < toc.size(); ++track)
            got << tocTrackEnd(toc, track, lastSession);
        QCOMPARE(got, ends);
    }

    // A cancelled read leaves the target as it was; a completed one replaces it.
    void cancelLeavesTheTargetAsItWas() {
        // Two minutes through paranoia: long enough for the cancel to come mid-read.
        const QString longDisc = path("long.cue");
        // 120 seconds of noise, 120×75 = 9000 sectors.
        writeDiscImage(longDisc, {{noiseSamples(44100, 7).repeated(120)}});
        CdioReader reader(CdioReader::ImageReading::Verified);
        selectImage(reader, longDisc);
        QTemporaryDir out;
        const QString target = out.filePath("kept.wav");
        // A prior file at the target shows whether the cancelled read touched it.
        writeBytes(target, "earlier file");
        const Rip cancelled = rip(reader, 1, target, true);
        QCOMPARE(cancelled.result, 0);
        // A cancelled read ends with an empty failure and never reports 1000.
        QCOMPARE(cancelled.ends, QStringList{QString()});
        QVERIFY(!cancelled.progress.contains(1000));
        QCOMPARE(readBytes(target), QByteArray("earlier file"));
        QCOMPARE(entries(out.path()), QStringList{"kept.wav"});

        // The same reader then reads the shared image; this completed read replaces the earlier
        // file, whose first 44 bytes are the header.
        selectImage(reader, cue);
        QCOMPARE(rip(reader, 3, target).ends, QStringList{QString()});
        QCOMPARE(readBytes(target).mid(44), paddedToSectors(sources[2]));
    }

    // A write that fails mid-read ends the read with its reason and leaves
    // the target as it was.
    void aFailedWriteEndsTheReadAndKeepsTheTarget() {
        const QString tenSeconds = path("ten-seconds.cue");
        writeDiscImage(tenSeconds, {{noiseSamples(44100, 9).repeated(10)}});
        CdioReader reader;
        selectImage(reader, tenSeconds);
        QTemporaryDir out;
        const QString target = out.filePath("kept.wav");
        writeBytes(target, "earlier file");
        Rip failed;
        {
            // 1 << 20 is 1048576 bytes, while ten seconds are 441000 frames × 4 = 1764000 bytes,
            // so the write fails partway. The block confines the limit to this read.
            const FileSizeLimit limit(1 << 20);
            failed = rip(reader, 1, target);
        }
        QCOMPARE(failed.ends.size(), 1);
        QVERIFY2(failed.ends[0].startsWith("Cannot write"), qPrintable(failed.ends[0]));
        QCOMPARE(readBytes(target), QByteArray("earlier file"));
        // Nothing written before the failure is left beside the target.
        QCOMPARE(entries(out.path()), QStringList{"kept.wav"});
    }

    void refusedReadsEndOnceAndLeaveTheRunningRead() {
        CdioReader reader;
        selectImage(reader, cue);
        QTemporaryDir out;
        // An empty target is refused at once, yet still ends once through ripDone.
        const Rip noPath = rip(reader, 1, QString());
        QVERIFY(noPath.result != 0);
        QCOMPARE(noPath.ends, QStringList{"No WAV file was given to write the track to."});
        // The image's own files are no targets: the BIN would be lost.
        const QByteArray bin = readBytes(path("disc.bin"));
        // disc.bin is the image's own BIN and must stay byte for byte as it was.
        QVERIFY(rip(reader, 1, path("disc.bin")).ends[0].contains("belongs to the disc image"));
        QCOMPARE(readBytes(path("disc.bin")), bin);

        // A second read while one runs is refused; the first keeps its drive.
        QStringList ends;
        // This connection outlives rip's own ones and gathers the ends of both reads below.
        connect(&reader, &ACD::ripDone, this, [&](const QString& failure) { ends << failure; });
        QCOMPARE(reader.ripTrack(2, out.filePath("first.wav")), 0);
        // Choosing no drive while track 2 is read does not stop that read, which keeps its image.
        reader.selectDrive(0);
        // The second read is refused at once but still ends through ripDone.
        QVERIFY(reader.ripTrack(1, out.filePath("second.wav")) != 0);
        QVERIFY(QTest::qWaitFor([&] { return ends.size() == 2; }, 60000));
        // The short wait lets any extra ripDone arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(ends.size(), 2);
        QVERIFY(ends.contains(QString()));
        QVERIFY(ends.contains("Another track is being read; wait for its end."));
        QCOMPARE(readBytes(out.filePath("first.wav")).mid(44), paddedToSectors(sources[1]));
        QVERIFY(!QFile::exists(out.filePath("second.wav")));

        ends.clear();
        // With the first read over, the choice of drive 0 applies: no drive.
        QVERIFY(reader.ripTrack(1, out.filePath("none.wav")) != 0);
        QVERIFY(QTest::qWaitFor([&] { return !ends.isEmpty(); }, 5000));
        QCOMPARE(ends, QStringList{"No drive is chosen."});
    }
};

// Runs the slots without a GUI; the reader's signals need only an event loop.
QTEST_GUILESS_MAIN(CdioReaderTest)
#include "CdioReaderTest.moc"
