#include "QueltaRun.h"
#include "support/AudioDiscImage.h"
#include "support/TestFiles.h"
#include "support/Tools.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {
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
    void exitCodes_data();
    void exitCodes();
    void interruptLeavesNoPartialFile();

  private:
    QString path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    QString cue_;
    QList<QByteArray> sources_;
};

void CdCommandTest::initTestCase() {
    QVERIFY(dir_.isValid());
    // Lengths that are no whole number of sectors (588 frames each).
    sources_ = {noiseSamples(44100 + 7, 1), toneSamples(588 * 50 + 1, 440),
                noiseSamples(2 * 44100 + 300, 3)};
    cue_ = path("disc.cue");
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

// The chosen tracks, each byte for byte what cd-paranoia writes, under the
// default names made of the disc's CD-TEXT title and the track number.
void CdCommandTest::ripsEqualCdParanoiasReading() {
    QTemporaryDir out;
    const QueltaResult result =
        runQuelta({"--json", "cd", "rip", cue_, "--tracks", "3,1", "--out-dir", out.path()});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(entries(out.path()), QStringList({"Album - 01.wav", "Album - 03.wav"}));
    const QList<QJsonObject> records = result.jsonLines();
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0]["track"].toInt(), 3); // in the order asked for
    for (int track : {1, 3}) {
        const QString reference = out.filePath("reference.wav");
        runToolOrThrow("cd-paranoia", {"-d", cue_, "-w", QString::number(track), reference});
        QCOMPARE(
            readBytes(out.filePath(QStringLiteral("Album - %1.wav").arg(track, 2, 10, QChar('0')))),
            readBytes(reference));
        QFile::remove(reference);
    }
    // A pattern with the fields; a "/" in a title names no folder.
    const QueltaResult named =
        runQuelta({"cd", "rip", cue_, "--tracks", "1", "-o", out.filePath("{track}-{title}.wav")});
    QCOMPARE(named.exitCode, 0);
    QVERIFY(QFileInfo::exists(out.filePath("1-First - One.wav")));
    // A paranoid read of an image gives the same.
    const QueltaResult verified =
        runQuelta({"cd", "rip", cue_, "--paranoia", "--tracks", "1", "-o", out.filePath("p.wav")});
    QCOMPARE(verified.exitCode, 0);
    QCOMPARE(readBytes(out.filePath("p.wav")), readBytes(out.filePath("Album - 01.wav")));
}

// Images are numbered after the drives, as the window lists them, and a
// number names the same disc as its sheet.
void CdCommandTest::drivesNumberTheImages() {
    const QString other = path("other.cue");
    writeDiscImage(other, {{toneSamples(588 * 3, 1000)}});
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

void CdCommandTest::exitCodes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("written");
    const QString shortBin = path("short.cue");
    writeDiscImage(shortBin, {{noiseSamples(588 * 10, 5)}, {noiseSamples(588 * 10, 6)}});
    QFile bin(path("short.bin"));
    QVERIFY(bin.resize(2352 * 4));
    const QString out = path("codes");
    QDir().mkpath(out);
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
    for (const QString& name : entries(out))
        if (name != "taken.wav")
            QFile::remove(out + '/' + name);
    const QueltaResult result = runQuelta(arguments);
    QCOMPARE(result.exitCode, exitCode);
    if (exitCode != 0 && exitCode != 2)
        QVERIFY2(!result.err.isEmpty(), "a failure says why on standard error");
    QCOMPARE(entries(out), written);
    QCOMPARE(readBytes(out + "/taken.wav"), QByteArray("kept"));
}

// SIGINT mid-rip: exit 130, and nothing under the running track's name.
void CdCommandTest::interruptLeavesNoPartialFile() {
    const QString longDisc = path("long.cue");
    writeDiscImage(longDisc, {{noiseSamples(44100, 7).repeated(120)}});
    QTemporaryDir out;
    QProcess quelta;
    quelta.start(queltaProgram(), {"--json", "--progress", "cd", "rip", longDisc, "--paranoia",
                                   "--out-dir", out.path()});
    QVERIFY(quelta.waitForReadyRead(60000)); // the first progress line
    ::kill(static_cast<pid_t>(quelta.processId()), SIGINT);
    QVERIFY(quelta.waitForFinished(30000));
    QCOMPARE(quelta.exitCode(), 130);
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(CdCommandTest)
#include "CdCommandTest.moc"
