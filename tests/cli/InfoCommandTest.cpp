#include "QueltaRun.h"
#include "support/Mp3Fixtures.h"
#include "support/Tools.h"

#include <QTemporaryDir>
#include <QTest>

// `quelta info`: exit codes for every kind of input, and the details against mp3info.
class InfoCommandTest : public QObject {
    Q_OBJECT
  private slots:
    void exitCodes_data();
    void exitCodes();
    void detailsAgreeWithMp3info();

  private:
    QTemporaryDir dir_;
    Mp3Fixtures fixtures_{dir_.path()};
};

void InfoCommandTest::exitCodes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    const QString good = fixtures_.mp3("good.mp3");
    const QString text = fixtures_.file("text.mp3", "not audio at all");
    const QString missing = fixtures_.path("missing.mp3");
    QTest::newRow("one good file") << QStringList{"info", good} << 0;
    QTest::newRow("missing file") << QStringList{"info", missing} << 3;
    QTest::newRow("not an MP3") << QStringList{"info", text} << 3;
    QTest::newRow("a folder") << QStringList{"info", dir_.path()} << 2;
    QTest::newRow("one failing among good ones") << QStringList{"info", good, missing, good} << 1;
    QTest::newRow("bad option") << QStringList{"info", "--no-such-option", good} << 2;
    QTest::newRow("no file") << QStringList{"info"} << 2;
    QTest::newRow("no command") << QStringList{} << 2;
}

void InfoCommandTest::exitCodes() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    const QueltaResult result = runQuelta(arguments);
    QCOMPARE(result.exitCode, exitCode);
    if (exitCode != 0 && exitCode != 2)
        QVERIFY2(!result.err.isEmpty(), "a failure says why on standard error");
}

void InfoCommandTest::detailsAgreeWithMp3info() {
    const QString path = fixtures_.mp3("crc.mp3", {"-p", "-c", "-b", "160"}, 32000, 2);
    const QueltaResult result = runQuelta({"--json", "info", path});
    QCOMPARE(result.exitCode, 0);
    const QList<QJsonObject> lines = result.jsonLines();
    QCOMPARE(lines.size(), 1);
    const QJsonObject file = lines.first();
    QCOMPARE(file["type"].toString(), "file");
    QCOMPARE(file["path"].toString(), path);
    const QStringList reference =
        QString::fromUtf8(runToolOrThrow("mp3info", {"-p", "%L|%r|%Q|%E|%C|%O", path})).split('|');
    QCOMPARE(reference.size(), 6);
    QCOMPARE(QString(file["layer"].toInt(), 'I'), reference[0]);
    QCOMPARE(file["bitrate"].toInt(), 160); // mp3info gives 0 for a file this short
    QCOMPARE(file["sampleRate"].toInt(), reference[2].toInt());
    QCOMPARE(file["crc"].toBool(), reference[3] == "Yes");
    QCOMPARE(file["copyright"].toBool(), reference[4] == "Yes");
    QCOMPARE(file["original"].toBool(), reference[5] == "Yes");
}

QTEST_GUILESS_MAIN(InfoCommandTest)
#include "InfoCommandTest.moc"
