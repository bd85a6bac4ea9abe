/*
 * Checks the playlist subcommands of the built program. new writes an M3U file from files and
 * folders, show prints each field as it is read, and check reports entries that do not exist. Each
 * test makes its files in one temporary folder through the fixtures and runs the program with
 * runQuelta; exit-code rows go through exitCodeFault.
 */
#include "QueltaRun.h"
#include "support/Mp3Fixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// `quelta playlist`: the file the window's writer makes, the window's
// free-format reading, and the check for missing entries.
class PlaylistCommandTest : public QObject {
    Q_OBJECT
  private slots:
    void newWritesFilesAndFoldersInNameOrder();
    void showReadsFieldsAsTheWindowDoes();
    void checkListsMissingEntries();
    void exitCodes_data();
    void exitCodes();

  private:
    QTemporaryDir dir_;
    Mp3Fixtures fixtures_{dir_.path()};
};

void PlaylistCommandTest::newWritesFilesAndFoldersInNameOrder() {
    QDir(dir_.path()).mkpath("music/b-folder");
    // cover.jpg is left out and a.MP3 kept: only the .mp3 extension counts, in any letter case.
    for (const char* name :
         {"music/c.mp3", "music/a.MP3", "music/b-folder/z.mp3", "music/cover.jpg", "single.mp3"})
        fixtures_.file(name, "audio");
    const QString list = fixtures_.path("list.m3u");
    const QueltaResult dryRun =
        runQuelta({"playlist", "new", "-n", "-o", list, fixtures_.path("single.mp3")});
    QCOMPARE(dryRun.exitCode, 0);
    QVERIFY(!QFile::exists(list));

    const QueltaResult result = runQuelta(
        {"playlist", "new", "-o", list, fixtures_.path("single.mp3"), fixtures_.path("music")});
    QCOMPARE(result.exitCode, 0);
    const QByteArray root = dir_.path().toUtf8();
    // Arguments keep their order, single.mp3 first. A folder expands recursively into its MP3
    // files sorted by path, so b-folder/z.mp3 falls between a.MP3 and c.mp3. Each line is an
    // absolute path ending in CRLF.
    QCOMPARE(fileBytes(list), root + "/single.mp3\r\n" + root + "/music/a.MP3\r\n" + root +
                                  "/music/b-folder/z.mp3\r\n" + root + "/music/c.mp3\r\n");
}

void PlaylistCommandTest::showReadsFieldsAsTheWindowDoes() {
    // A quoted path keeps its comma and loses what follows the closing quote; leading spaces are
    // dropped, and a bare LF and a last line with no ending are both accepted.
    const QString list = fixtures_.file(
        "fields.m3u", "#EXTM3U\r\n#EXTINF:123,Band - Song\r\n\"/music/a, b.mp3\" dropped\r\n"
                      "  /music/c.mp3\n/music/d.mp3");
    const QueltaResult result = runQuelta({"playlist", "show", list});
    QCOMPARE(result.exitCode, 0);
    // #EXTINF is split at its comma: the tag with its duration, then the title on a line of its
    // own.
    QCOMPARE(QString::fromUtf8(result.out).split('\n', Qt::SkipEmptyParts),
             QStringList({"#EXTM3U", "#EXTINF:123", "Band - Song", "/music/a, b.mp3",
                          "/music/c.mp3", "/music/d.mp3"}));
}

void PlaylistCommandTest::checkListsMissingEntries() {
    QDir(dir_.path()).mkpath("check/songs");
    const QString present = fixtures_.file("check/songs/here.mp3", "audio");
    // A relative entry that exists, the same file by absolute path, and a relative one that does
    // not. Only one being missing shows that relative entries resolve against check/, the
    // playlist's folder.
    const QString list = fixtures_.file("check/list.m3u", "songs/here.mp3\r\n" + present.toUtf8() +
                                                              "\r\nsongs/gone.mp3\r\n");
    QueltaResult result = runQuelta({"--json", "playlist", "check", list});
    QCOMPARE(result.exitCode, 1);
    const QList<QJsonObject> lines = result.jsonLines();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0]["entry"].toString(), "songs/gone.mp3");
    // Indexes count from 1, so gone.mp3, the third entry, is 3; the last line is the summary with
    // the missing count and the total.
    QCOMPARE(lines[0]["index"].toInt(), 3);
    QCOMPARE(lines[1]["missing"].toInt(), 1);
    QCOMPARE(lines[1]["entries"].toInt(), 3);

    // Once the file exists nothing is missing, and the exit code drops to 0.
    fixtures_.file("check/songs/gone.mp3", "audio");
    result = runQuelta({"playlist", "check", list});
    QCOMPARE(result.exitCode, 0);
}

void PlaylistCommandTest::exitCodes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    const QString song = fixtures_.file("song.mp3", "audio");
    const QString list = fixtures_.file("good.m3u", song.toUtf8() + "\r\n");
    const QString missing = fixtures_.path("missing.m3u");
    const QString output = fixtures_.path("out.m3u");
    // new gives 1 when an input is missing or the output cannot be written, and 2 without -o.
    QTest::newRow("new missing input among good ones")
        << QStringList{"playlist", "new", "-o", output, song, missing} << 1;
    QTest::newRow("new unwritable output")
        << QStringList{"playlist", "new", "-o", fixtures_.path("no-folder/out.m3u"), song} << 1;
    QTest::newRow("new without -o") << QStringList{"playlist", "new", song} << 2;
    QTest::newRow("show good playlist") << QStringList{"playlist", "show", list} << 0;
    // show and check give 3 for a missing playlist and 2 for a folder or an unknown option.
    QTest::newRow("show missing playlist") << QStringList{"playlist", "show", missing} << 3;
    QTest::newRow("show a folder") << QStringList{"playlist", "show", dir_.path()} << 2;
    QTest::newRow("check missing playlist") << QStringList{"playlist", "check", missing} << 3;
    QTest::newRow("check bad option") << QStringList{"playlist", "check", "--bad", list} << 2;
}

void PlaylistCommandTest::exitCodes() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    const QString fault = exitCodeFault(arguments, exitCode);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

QTEST_GUILESS_MAIN(PlaylistCommandTest)
#include "PlaylistCommandTest.moc"
