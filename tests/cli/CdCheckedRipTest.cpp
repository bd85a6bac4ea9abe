/*
 * Rips a generated three-track CUE/BIN image with --verify and checks each track's AccurateRip
 * verdict against answers served from a loopback HttpTestServer. initTestCase writes the image and
 * builds its identity from the sectors each track fills. It also takes reference v1 and v2 sums
 * per track from python3's accuraterip module. verdictsPerTrack_data builds its replies from those
 * members, so it depends on initTestCase having run. Each row starts a fresh server, and
 * QUELTA_ACCURATERIP_URL points quelta at it. Two further tests cover an address quelta refuses
 * and a disc whose tracks have gaps.
 */
#include "QueltaRun.h"
#include "core/cd/DiscIdentity.h"
#include "support/AccurateRipAnswer.h"
#include "support/AudioDiscImage.h"
#include "support/CdAudioFixtures.h"
#include "support/HttpTestServer.h"
#include "support/TestFiles.h"
#include "support/Tools.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using Reply = HttpTestServer::Reply;

// Rips that can be checked: `quelta cd rip --verify` on a generated image
// against answers that a loopback server gives as the AccurateRip database
// would, their sums computed by whipper's AccurateRip module from the
// image's tracks; the sheet of a disc with gaps.
class CdCheckedRipTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void verdictsPerTrack_data();
    void verdictsPerTrack();
    void aRefusedAddressLeavesTheTracksUnchecked();
    void gapsKeepTheTrackStarts();

  private:
    QTemporaryDir dir_;
    QString cue_;
    // Identity of the table of contents laid out in initTestCase; its accurateRipPath is the route
    // the server answers on.
    DiscIdentity disc_;
    // Reference v1 sums in disc order, so track n's sum is at index n - 1; v2_ below is laid out
    // the same way.
    QList<quint32> v1_;
    QList<quint32> v2_;
};

// The track lengths are no whole number of sectors: 44100*2+7 = 88,207 frames is just over 150
// sectors of 588 frames, so each track ends part-way into a sector.
void CdCheckedRipTest::initTestCase() {
    QVERIFY(dir_.isValid());
    const QList<QByteArray> tracks{noiseSamples(44100 * 2 + 7, 21), noiseSamples(588 * 20 + 1, 22),
                                   noiseSamples(44100 + 300, 23)};
    cue_ = dir_.filePath("disc.cue");
    writeDiscImage(cue_, {{tracks[0]}, {tracks[1]}, {tracks[2]}}, "Verified");
    DiscToc toc;
    for (const QByteArray& samples : tracks) {
        // Each track starts where the lead-out stands so far, then the lead-out grows by the
        // track's padded sector count; 88,207 frames padded come to 151 sectors, so the second
        // track starts 151 sectors after the first.
        toc.starts << toc.leadOut;
        toc.leadOut += int(paddedToSectors(samples).size() / 2352);
    }
    disc_ = identifyDisc(toc);
    for (int track = 1; track <= 3; ++track) {
        const QString wav = dir_.filePath(QStringLiteral("reference%1.wav").arg(track));
        const QByteArray samples = paddedToSectors(tracks[track - 1]);
        // The reference WAV holds the same padded samples behind a CD WAV header, so the sums
        // cover exactly the bytes counted in the table of contents.
        writeBytes(wav, cdWavHeader(samples.size()) + samples);
        // The python line prints two numbers separated by a space; they are read as the v1 and v2
        // sums of this track, which is why exactly two are required.
        const QList<QByteArray> sums =
            runToolOrThrow("/usr/bin/python3",
                           {"-c", QStringLiteral("import accuraterip; print(*accuraterip.compute("
                                                 "'%1', %2, 3))")
                                      .arg(wav)
                                      .arg(track)})
                .trimmed()
                .split(' ');
        QCOMPARE(sums.size(), 2);
        v1_ << sums[0].toUInt();
        v2_ << sums[1].toUInt();
    }
}

// Each row pairs one server reply with the verdict and log result expected per ripped track, the
// exit code, and a phrase of the log's database line.
void CdCheckedRipTest::verdictsPerTrack_data() {
    QTest::addColumn<QStringList>("tracks");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("verdicts"); // per track ripped: status, confidence, version
    QTest::addColumn<QStringList>("logged");   // per track ripped: its result in the log
    QTest::addColumn<QString>("database");     // what the log says the database said
    // An AccurateRipEntry is a confidence and a sum; pressing encodes one database entry for
    // disc_, and replies joined end to end stand for several pressings.
    const auto pressing = [this](const QList<AccurateRipEntry>& tracks) {
        return accurateRipPressing(disc_, tracks);
    };
    // Track 1 matches by its v1 sum with confidence 5, tracks 2 and 3 by their v2 sums, hence
    // versions 1, 2, 2.
    const QByteArray matching = pressing({{5, v1_[0]}, {3, v2_[1]}, {2, v2_[2]}});
    QTest::newRow("one pressing: v1 and v2 sums")
        << QStringList() << Reply::ok(matching) << 0
        << QStringList{"verified 5 1", "verified 3 2", "verified 2 2"}
        << QStringList{"verified by AccurateRip (v1), confidence 5",
                       "verified by AccurateRip (v2), confidence 3",
                       "verified by AccurateRip (v2), confidence 2"}
        << QStringLiteral("1 pressing(s)");
    // Confidences of matching entries add across pressings: track 1's v2 sum appears in both (4 +
    // 3 = 7), track 2's v1 sum only in the second (1), and track 3's sums 0 and 2 match nothing,
    // so the rip exits 6.
    QTest::newRow("several pressings: agreeing rips add up; one track mismatches")
        << QStringList()
        << Reply::ok(pressing({{4, v2_[0]}, {6, 1}, {0, 0}}) +
                     pressing({{3, v2_[0]}, {1, v1_[1]}, {2, 2}}))
        << 6 << QStringList{"verified 7 2", "verified 1 1", "mismatch 0 -"}
        << QStringList{"confidence 7", "confidence 1", "does not match"}
        << QStringLiteral("2 pressing(s)");
    QTest::newRow("the second track alone")
        << QStringList{"--tracks", "2"} << Reply::ok(matching) << 0 << QStringList{"verified 3 2"}
        << QStringList{"verified by AccurateRip (v2), confidence 3"}
        << QStringLiteral("1 pressing(s)");
    // Each sum belongs to another track or is zero, so every track mismatches although the sums
    // are real sums of this disc.
    QTest::newRow("every sum another")
        << QStringList() << Reply::ok(pressing({{5, v2_[1]}, {3, v1_[0]}, {2, 0}})) << 6
        << QStringList(3, "mismatch 0 -") << QStringList(3, "does not match")
        << QStringLiteral("1 pressing(s)");
    // A 404 reply means the disc is unknown, which this row expects to leave the exit code at 0.
    Reply missing = Reply::ok("<html>Not Found</html>");
    missing.status = 404;
    missing.reason = "Not Found";
    QTest::newRow("not in the database: 404")
        << QStringList() << missing << 0 << QStringList(3, "notInDatabase 0 -")
        << QStringList(3, "not in the AccurateRip database")
        << QStringLiteral("does not know the disc");
    // A reply five bytes short of a whole entry, like an empty one, leaves every track unchecked
    // and gives exit code 5.
    QTest::newRow("cut short") << QStringList() << Reply::ok(matching.chopped(5)) << 5
                               << QStringList(3, "notChecked 0 -") << QStringList(3, "not checked")
                               << QStringLiteral("cut short");
    QTest::newRow("empty") << QStringList() << Reply::ok({}) << 5
                           << QStringList(3, "notChecked 0 -") << QStringList(3, "not checked")
                           << QStringLiteral("is empty");
}

// Each track's verdict in its JSON record and in the log, the exit code,
// and the WAVs written whatever the database said.
void CdCheckedRipTest::verdictsPerTrack() {
    QFETCH(QStringList, tracks);
    QFETCH(Reply, reply);
    QFETCH(int, exitCode);
    QFETCH(QStringList, verdicts);
    QFETCH(QStringList, logged);
    QFETCH(QString, database);
    // A fresh server per row, so the request count below only sees this rip.
    HttpTestServer server;
    // quelta is given /db/ and must append the disc's own path; a request on this exact route
    // shows it derived the same identity from the image.
    const QByteArray path = "/db/" + disc_.accurateRipPath().toLatin1();
    server.route(path, reply);
    QTemporaryDir out;
    const QueltaResult result = runQueltaServing(
        QStringList{"--json", "cd", "rip", cue_, "--verify", "--log", "--out-dir", out.path()} +
            tracks,
        {{"QUELTA_ACCURATERIP_URL", server.url("/db/").toString()}});
    QCOMPARE(result.exitCode, exitCode);
    // One request even when a single track is ripped.
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().first().path, path);
    QStringList got;
    for (const QJsonObject& record : result.jsonLines())
        if (record["type"] == "track") {
            const QJsonObject verdict = record["accurateRip"].toObject();
            // The verdict flattens to status, confidence and version, with "-" for a null version,
            // the form used by the rows' verdicts.
            got << QStringLiteral("%1 %2 %3")
                       .arg(verdict["status"].toString())
                       .arg(verdict["confidence"].toInt())
                       .arg(verdict["version"].isNull()
                                ? QStringLiteral("-")
                                : QString::number(verdict["version"].toInt()));
        }
    QCOMPARE(got, verdicts);
    // One WAV per ripped track, whatever the database said.
    QCOMPARE(QDir(out.path()).entryList({"*.wav"}).size(), verdicts.size());
    const QByteArray log = readBytes(out.filePath("Verified.log"));
    QStringList results;
    QString said;
    // Results are the lines beginning with two spaces and "Result: " (ten bytes, hence mid(10));
    // the last "AccurateRip database: " line is the one checked.
    for (const QByteArray& line : log.split('\n')) {
        if (line.startsWith("  Result: "))
            results << QString::fromUtf8(line.mid(10));
        if (line.startsWith("AccurateRip database: "))
            said = QString::fromUtf8(line);
    }
    QVERIFY2(said.contains(database), qPrintable(said));
    QCOMPARE(results.size(), logged.size());
    for (int i = 0; i < logged.size(); ++i)
        QVERIFY2(results[i].contains(logged[i]), qPrintable(results[i]));
    if (exitCode != 0)
        QVERIFY2(result.out.contains(R"("type":"error")"), "a failure says why");
}

// The database's address is one the downloader refuses: nothing is asked,
// the tracks are read all the same, and the exit code tells the address.
void CdCheckedRipTest::aRefusedAddressLeavesTheTracksUnchecked() {
    QTemporaryDir out;
    const QueltaResult result = runQueltaServing(
        {"--json", "cd", "rip", cue_, "--verify", "--tracks", "3", "--out-dir", out.path()},
        {{"QUELTA_ACCURATERIP_URL", "ftp://127.0.0.1/db/"}});
    // Exit 7 marks the refused address; track 3 is still ripped.
    QCOMPARE(result.exitCode, 7);
    const QList<QJsonObject> records = result.jsonLines();
    // Exactly two records: the error first, then the single track, marked notChecked.
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0]["type"].toString(), "error");
    QVERIFY(records[0]["message"].toString().contains("not a web address"));
    QCOMPARE(records[1]["accurateRip"].toObject()["status"].toString(), "notChecked");
    QCOMPARE(QDir(out.path()).entryList({"*.wav"}).size(), 1);
}

// A disc with gaps (INDEX 00 before INDEX 01): each track is read from its
// INDEX 01, its gap ending the file before, and the rip's sheet starts the
// tracks where the disc's start, as cdrdao reads both.
void CdCheckedRipTest::gapsKeepTheTrackStarts() {
    // Whole sectors each (100, 110 and 70), so no padding blurs where a gap ends.
    const QList<QByteArray> samples{noiseSamples(588 * 100, 31), noiseSamples(588 * 110, 32),
                                    noiseSamples(588 * 70, 33)};
    const QString cue = dir_.filePath("gaps.cue");
    // The fourth field gives the second and third tracks gaps of 30 and 20 sectors, taken from the
    // start of their own samples.
    writeDiscImage(cue,
                   {{samples[0]}, {samples[1], {}, "AUDIO", 30}, {samples[2], {}, "AUDIO", 20}});
    QTemporaryDir out;
    QCOMPARE(runQuelta({"cd", "rip", cue, "--cue", "--out-dir", out.path()}).exitCode, 0);
    // cdrdao is run from the sheet's folder so the sheet's relative file names resolve; only START
    // lines are kept, and the working directory is restored afterwards.
    const auto starts = [](const QString& sheet) {
        const QString before = QDir::currentPath();
        QDir::setCurrent(QFileInfo(sheet).path());
        const ToolResult toc = runTool("cdrdao", {"show-toc", QFileInfo(sheet).fileName()});
        QDir::setCurrent(before);
        QStringList lines;
        for (const QByteArray& line : (toc.out + toc.err).split('\n'))
            if (line.contains("START"))
                lines << QString::fromUtf8(line.trimmed());
        return lines;
    };
    QCOMPARE(starts(out.filePath("gaps.cue")), starts(cue));
    // Three starts, so the comparison above cannot pass on two empty lists.
    QCOMPARE(starts(cue).size(), 3);
    // The first file ends with the second track's gap: its own samples, then the first 30 sectors
    // of the second track's samples.
    QCOMPARE(wavSamples(out.filePath("gaps - 01.wav")), samples[0] + samples[1].left(30 * 2352));
}

QTEST_GUILESS_MAIN(CdCheckedRipTest)
#include "CdCheckedRipTest.moc"
