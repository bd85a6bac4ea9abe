#include "QueltaRun.h"
#include "support/AudioDiscImage.h"
#include "support/HttpTestServer.h"
#include "support/MusicBrainzAnswers.h"
#include "support/OutsideReaders.h"
#include "support/TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using Reply = HttpTestServer::Reply;

namespace {
// Every entry of `folder`, hidden ones too.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// The energy of `decoded - source` against that of `source`, over the
// frames both have (16-bit little-endian samples).
double relativeError(const QByteArray& source, const QByteArray& decoded) {
    const auto sample = [](const QByteArray& bytes, qsizetype i) {
        const auto byte = [&](qsizetype at) { return uchar(bytes.at(at)); };
        return double(qint16(byte(2 * i) | byte(2 * i + 1) << 8));
    };
    double signal = 0;
    double error = 0;
    for (qsizetype i = 0; i < std::min(source.size(), decoded.size()) / 2; ++i) {
        signal += sample(source, i) * sample(source, i);
        error +=
            (sample(decoded, i) - sample(source, i)) * (sample(decoded, i) - sample(source, i));
    }
    return error / signal;
}

QJsonObject tagsOf(const QString& mp3, const char* tag) {
    QJsonObject tags = mutagenTags(mp3)[QLatin1String(tag)].toObject();
    tags.remove("version");
    tags.remove("comment");
    tags.remove("genre");
    tags.remove("year");
    return tags;
}

QJsonObject tags(const QString& title, const QString& artist, const QString& album, int track) {
    return {
        {"title", title}, {"artist", artist}, {"album", album}, {"track", QString::number(track)}};
}

Reply answered(int status, const QByteArray& body) {
    Reply reply = Reply::ok(body);
    reply.status = status;
    reply.reason = status == 404 ? "Not Found" : "Service Unavailable";
    return reply;
}
} // namespace

// `quelta cd rip` straight to tagged MP3s, and names from CD-TEXT, the
// command line and MusicBrainz (a loopback server in its place).
class CdRipTaggedTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void mp3sDecodeToTheTracksAndCarryTheGivenNames();
    void cdTextNamesMp3sAndWavs();
    void interruptLeavesNoMp3();
    void refusalsWriteNothing();
    void musicBrainzNamesTheRip();
    void musicBrainzAnswers_data();
    void musicBrainzAnswers();
    void idLookupListsTheReleases();

  private:
    QueltaResult ripServed(const QStringList& arguments) {
        return runQueltaServing(arguments,
                                {{"QUELTA_MUSICBRAINZ_URL", server_.url("/").toString()}});
    }

    QTemporaryDir dir_;
    QString cue_;
    QList<QByteArray> sources_;
    QString discId_;
    HttpTestServer server_;
};

void CdRipTaggedTest::initTestCase() {
    QVERIFY(dir_.isValid());
    // Tones (an encode keeps them close) of lengths that are no whole number of sectors.
    sources_ = {toneSamples(44100 + 300, 440), toneSamples(2 * 44100 + 7, 660),
                toneSamples(44100 / 2 + 1, 330)};
    cue_ = dir_.filePath("disc.cue");
    writeDiscImage(cue_, {{sources_[0], "First"}, {sources_[1], "Second"}, {sources_[2], "Third"}},
                   "Album");
    const QueltaResult id = runQuelta({"--json", "cd", "id", cue_});
    QCOMPARE(id.exitCode, 0);
    discId_ = id.jsonLines().first()["musicBrainz"].toString();
    QVERIFY(!discId_.isEmpty());
}

// Each MP3 decodes (mpg123) to its track's samples, as closely as an encode
// can; --album, --artist and --titles (fewer lines than tracks) win over the
// CD-TEXT in both tags (mutagen), which carry the track number too; no WAV
// is left behind.
void CdRipTaggedTest::mp3sDecodeToTheTracksAndCarryTheGivenNames() {
    QTemporaryDir out;
    const QString titles = out.filePath("titles.txt");
    writeBytes(titles, "Eins\nZwei\n");
    QTemporaryDir mp3s;
    const QueltaResult result =
        runQuelta({"--json", "cd", "rip", cue_, "--to", "mp3", "--album", "Mein Album", "--artist",
                   "Wir", "--titles", titles, "--out-dir", mp3s.path()});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(entries(mp3s.path()),
             QStringList({"Mein Album - 01.mp3", "Mein Album - 02.mp3", "Mein Album - 03.mp3"}));
    const QStringList expectedTitles{"Eins", "Zwei", "Third"};
    for (int track = 1; track <= 3; ++track) {
        const QString mp3 = mp3s.filePath(QStringLiteral("Mein Album - 0%1.mp3").arg(track));
        const QByteArray source = sources_[track - 1];
        const QByteArray decoded = mpg123Samples(mp3, out.filePath("decoded.wav"));
        QVERIFY2(
            qAbs(decoded.size() - source.size()) / 4 < 2 * 1152,
            qPrintable(
                QStringLiteral("%1 frames of %2").arg(decoded.size() / 4).arg(source.size() / 4)));
        const double error = relativeError(source, decoded);
        QVERIFY2(error < 0.01, qPrintable(QString::number(error)));
        const QJsonObject expected = tags(expectedTitles[track - 1], "Wir", "Mein Album", track);
        QCOMPARE(tagsOf(mp3, "id3v2"), expected);
        QCOMPARE(tagsOf(mp3, "id3v1"), expected);
        QCOMPARE(mutagenTags(mp3)["id3v2"].toObject()["version"].toString(), "2.4.0");
    }
    const QList<QJsonObject> lines = result.jsonLines();
    QCOMPARE(std::count_if(lines.begin(), lines.end(),
                           [](const QJsonObject& line) { return line["type"] == "file"; }),
             3);
}

// Without options the CD-TEXT names the files and fills the tags: of an MP3
// at the bit rate asked for, and of a WAV's LIST/INFO, whose samples stay
// those cd-paranoia reads.
void CdRipTaggedTest::cdTextNamesMp3sAndWavs() {
    QTemporaryDir out;
    QCOMPARE(runQuelta({"cd", "rip", cue_, "--tracks", "2", "--to", "mp3", "-b", "192", "--out-dir",
                        out.path(), "-o", "{track:02} {title}.mp3"})
                 .exitCode,
             0);
    const QString mp3 = out.filePath("02 Second.mp3");
    QCOMPARE(tagsOf(mp3, "id3v2"), tags("Second", "", "Album", 2));
    QCOMPARE(qRound(mutagenView(mp3)["stream"].toObject()["bitrate"].toDouble() / 1000), 192);

    const QString wav = out.filePath("track.wav");
    QCOMPARE(
        runQuelta({"cd", "rip", cue_, "--tracks", "2", "--artist", "Someone", "-o", wav}).exitCode,
        0);
    const QJsonObject riff = riffView(wav);
    QCOMPARE(
        riff["info"].toObject(),
        (QJsonObject{{"INAM", "Second"}, {"IART", "Someone"}, {"IPRD", "Album"}, {"ITRK", "2"}}));
    QCOMPARE(riff["dataMd5"].toString(),
             QString(QCryptographicHash::hash(paddedToSectors(sources_[1]), QCryptographicHash::Md5)
                         .toHex()));
}

// SIGINT while a long track is read and the one before it encoded: exit
// 130, no MP3 of a track not finished and no WAV left.
void CdRipTaggedTest::interruptLeavesNoMp3() {
    const QString longDisc = dir_.filePath("long.cue");
    writeDiscImage(longDisc, {{toneSamples(44100 * 60, 500)}, {toneSamples(44100 * 60, 700)}});
    QTemporaryDir out;
    QProcess quelta;
    quelta.start(queltaProgram(), {"--json", "--progress", "cd", "rip", longDisc, "--paranoia",
                                   "--to", "mp3", "--out-dir", out.path()});
    QByteArray printed;
    QVERIFY(QTest::qWaitFor(
        [&] {
            quelta.waitForReadyRead(100);
            printed += quelta.readAllStandardOutput();
            return printed.contains("long - 02.mp3");
        },
        120000)); // the second track is being read
    ::kill(static_cast<pid_t>(quelta.processId()), SIGINT);
    QVERIFY(quelta.waitForFinished(30000));
    QCOMPARE(quelta.exitCode(), 130);
    const QStringList left = entries(out.path());
    QVERIFY2(left.isEmpty() || left == QStringList{"long - 01.mp3"}, qPrintable(left.join(", ")));
}

// A CUE sheet of MP3s, a titles file that is not there: refused before anything is read.
void CdRipTaggedTest::refusalsWriteNothing() {
    QTemporaryDir out;
    QCOMPARE(
        runQuelta({"cd", "rip", cue_, "--to", "mp3", "--cue", "--out-dir", out.path()}).exitCode,
        2);
    const QueltaResult missing = runQuelta(
        {"cd", "rip", cue_, "--titles", out.filePath("none.txt"), "--out-dir", out.path()});
    QCOMPARE(missing.exitCode, 3);
    QVERIFY(missing.err.contains("none.txt"));
    QCOMPARE(entries(out.path()), QStringList());
}

// One release: its album, artist and track titles name the files, fill the
// tags, the log and the sheet's CD-TEXT; the lookup asks for the disc's ID with the program's
// User-Agent.
void CdRipTaggedTest::musicBrainzNamesTheRip() {
    const FakeRelease release{"r-1",        "Weit/Weg", {"Ann", " & ", "Bob"},
                              "2001-02-03", "DE",       {"Erstens", "Zweitens", "Drittens"},
                              "Cy",         true};
    server_.route(musicBrainzLookupPath(discId_), Reply::ok(musicBrainzAnswer(discId_, {release})));
    server_.clearRequests();
    QTemporaryDir out;
    const QueltaResult result = ripServed(
        {"cd", "rip", cue_, "--metadata", "musicbrainz", "--tracks", "1,3", "--log", "--cue",
         "--out-dir", out.path(), "-o", "{disc} {track} {performer} - {title}.wav"});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(entries(out.path()),
             QStringList({"Weit-Weg 1 Ann & Bob - Erstens.wav", "Weit-Weg 3 Cy - Drittens.wav",
                          "Weit-Weg.cue", "Weit-Weg.log"}));
    const QByteArray sheet = readBytes(out.filePath("Weit-Weg.cue"));
    QVERIFY2(sheet.startsWith("TITLE \"Weit/Weg\"\nPERFORMER \"Ann & Bob\"\n") &&
                 sheet.contains("TITLE \"Drittens\"\n    PERFORMER \"Cy\""),
             sheet);
    QCOMPARE(
        riffView(out.filePath("Weit-Weg 3 Cy - Drittens.wav"))["info"].toObject(),
        (QJsonObject{{"INAM", "Drittens"}, {"IART", "Cy"}, {"IPRD", "Weit/Weg"}, {"ITRK", "3"}}));
    const QByteArray log = readBytes(out.filePath("Weit-Weg.log"));
    QVERIFY2(log.contains("Album: Weit/Weg\nArtist: Ann & Bob\nNames from: CD-TEXT, MusicBrainz "
                          "release r-1\n"),
             log);
    QVERIFY(log.contains("Title: Drittens\n"));

    QCOMPARE(server_.requests().size(), 1);
    const HttpTestServer::Request& request = server_.requests().first();
    QCOMPARE(request.path, musicBrainzLookupPath(discId_));
    const QByteArray version = runQuelta({"--version"}).out.trimmed().split(' ').last();
    QCOMPARE(request.headers.value("user-agent"), "QueltaPro/" + version);
}

// Several releases: --release picks one (a number past them is refused); none
// (404, or an empty list): the CD-TEXT names the rip; an error page or an
// answer that is no lookup's: exit 5 and nothing ripped.
void CdRipTaggedTest::musicBrainzAnswers_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("written"); // the first track's file, or none
    const FakeRelease one{"r-1", "Eins", {"A"}, "2001", "DE", {"Erstens"}, {}, false};
    const FakeRelease two{"r-2", "Zwei", {"B"}, "2002", "JP", {"Primo"}, {}, false};
    const Reply both = Reply::ok(musicBrainzAnswer(discId_, {one, two}));
    QTest::newRow("second release")
        << both << QStringList{"--release", "2"} << 0 << "Zwei - Primo.wav";
    QTest::newRow("first by default") << both << QStringList{} << 0 << "Eins - Erstens.wav";
    QTest::newRow("past the releases") << both << QStringList{"--release", "3"} << 3 << "";
    QTest::newRow("not found") << answered(404, R"({"error": "Not Found"})") << QStringList{} << 0
                               << "Album - First.wav";
    QTest::newRow("empty list") << Reply::ok(musicBrainzAnswer(discId_, {})) << QStringList{} << 0
                                << "Album - First.wav";
    QTest::newRow("error page") << answered(503, "<html>down</html>") << QStringList{} << 5 << "";
    QTest::newRow("not JSON") << Reply::ok("<html>maintenance</html>") << QStringList{} << 5 << "";
}
void CdRipTaggedTest::musicBrainzAnswers() {
    QFETCH(Reply, reply);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, written);
    server_.route(musicBrainzLookupPath(discId_), reply);
    QTemporaryDir out;
    const QueltaResult result =
        ripServed(QStringList{"cd", "rip", cue_, "--metadata", "musicbrainz", "--tracks", "1",
                              "--out-dir", out.path(), "-o", "{disc} - {title}.wav"} +
                  options);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(entries(out.path()), written.isEmpty() ? QStringList() : QStringList{written});
    if (exitCode != 0)
        QVERIFY(!result.err.isEmpty());
    if (written.startsWith("Album"))
        QVERIFY2(result.out.contains("MusicBrainz knows no release") &&
                     result.out.contains("the names come from the CD-TEXT"),
                 result.out);
}

// `cd id --lookup`: every release, numbered as --release takes them.
void CdRipTaggedTest::idLookupListsTheReleases() {
    const FakeRelease one{"r-1", "Eins", {"A"}, "2001", "DE", {"a", "b", "c"}, {}, false};
    const FakeRelease two{"r-2", "Zwei", {"B", " feat. ", "C"}, "2002-05", "JP", {"a", "b", "c"},
                          {},    false};
    server_.route(musicBrainzLookupPath(discId_),
                  Reply::ok(musicBrainzAnswer(discId_, {one, two})));
    const QueltaResult result = ripServed({"--json", "cd", "id", cue_, "--lookup"});
    QCOMPARE(result.exitCode, 0);
    QList<QJsonObject> releases = result.jsonLines();
    releases.removeFirst(); // the disc's IDs
    QCOMPARE(releases.size(), 2);
    QCOMPARE(releases[1]["number"].toInt(), 2);
    QCOMPARE(releases[1]["title"].toString(), "Zwei");
    QCOMPARE(releases[1]["artist"].toString(), "B feat. C");
    QCOMPARE(releases[1]["date"].toString(), "2002-05");
    QCOMPARE(releases[1]["country"].toString(), "JP");
    QCOMPARE(releases[1]["tracks"].toInt(), 3);
}

QTEST_GUILESS_MAIN(CdRipTaggedTest)
#include "CdRipTaggedTest.moc"
