#include "QueltaRun.h"
#include "support/FileSizeLimit.h"
#include "support/Mp3Fixtures.h"
#include "support/OutsideReaders.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

// `quelta tag`: what each command writes, read back by mutagen, and what it
// leaves alone.
class TagCommandTest : public QObject {
    Q_OBJECT
  private slots:
    void showAgreesWithMutagen();
    void setPutsGivenFieldsOverPresentOnes();
    void setAddsAnId3v2TagOnlyWhenAsked();
    void genreByNameOrNumber_data();
    void genreByNameOrNumber();
    void refusedValuesWriteNothing_data();
    void refusedValuesWriteNothing();
    void exitCodes_data();
    void exitCodes();
    void dryRunWritesNothing();
    void writeFailureLosesNothing();

  private:
    // A file with both tags; the ID3v2 title is longer than ID3v1 holds.
    QString tagged(const QString& name);

    QTemporaryDir dir_;
    Mp3Fixtures fixtures_{dir_.path()};
};

QString TagCommandTest::tagged(const QString& name) {
    return fixtures_.mp3(name,
                         {"--tt", "A title longer than thirty characters", "--ta", "Band", "--tl",
                          "Record", "--ty", "1999", "--tc", "note", "--tg", "Rock", "--add-id3v2"});
}

void TagCommandTest::showAgreesWithMutagen() {
    const QString path = tagged("show.mp3");
    const QueltaResult result = runQuelta({"--json", "tag", "show", path});
    QCOMPARE(result.exitCode, 0);
    const QJsonObject file = result.jsonLines().value(0);
    const QJsonObject reference = mutagenTags(path);
    for (const char* tag : {"id3v1", "id3v2"}) {
        const QJsonObject shown = file[tag].toObject();
        const QJsonObject expected = reference[tag].toObject();
        for (const char* field : {"artist", "album", "title", "comment"})
            QCOMPARE(shown[field].toString(), expected[field].toString());
        QCOMPARE(QString::number(shown["year"].toInt()), expected["year"].toString());
    }
    QCOMPARE(file["id3v1"].toObject()["genre"].toString(), "Rock");
    QCOMPARE(file["id3v2"].toObject()["genre"].toString(),
             reference["id3v2"].toObject()["genre"].toString());
    QCOMPARE(file["id3v2"].toObject()["version"].toString(),
             reference["id3v2"].toObject()["version"].toString());
    QCOMPARE(file["id3v2"].toObject()["title"].toString(), "A title longer than thirty characters");
}

void TagCommandTest::setPutsGivenFieldsOverPresentOnes() {
    const QString path = tagged("set.mp3");
    const QueltaResult result =
        runQuelta({"tag", "set", "--artist", "Other band", "--year", "2004", path});
    QCOMPARE(result.exitCode, 0);
    const QJsonObject tags = mutagenTags(path);
    const QJsonObject id3v1 = tags["id3v1"].toObject();
    const QJsonObject id3v2 = tags["id3v2"].toObject();
    QCOMPARE(id3v1["artist"].toString(), "Other band");
    QCOMPARE(id3v1["year"].toString(), "2004");
    QCOMPARE(id3v1["album"].toString(), "Record");
    QCOMPARE(id3v1["genre"].toString(), "17");
    QCOMPARE(id3v2["artist"].toString(), "Other band");
    QCOMPARE(id3v2["year"].toString(), "2004");
    // Fields not given keep their frames, even where ID3v1 holds less.
    QCOMPARE(id3v2["title"].toString(), "A title longer than thirty characters");
    QCOMPARE(id3v2["version"].toString(), "2.3.0");
}

void TagCommandTest::setAddsAnId3v2TagOnlyWhenAsked() {
    const QString plain = fixtures_.mp3("plain.mp3");
    QCOMPARE(runQuelta({"tag", "set", "--title", "Song", plain}).exitCode, 0);
    QJsonObject tags = mutagenTags(plain);
    QCOMPARE(tags["id3v1"].toObject()["title"].toString(), "Song");
    QVERIFY(tags["id3v2"].isNull());

    const QByteArray audio = withoutId3v1(fileBytes(plain));
    QCOMPARE(runQuelta({"tag", "set", "--id3v2", "--album", "Ünïcode record", plain}).exitCode, 0);
    tags = mutagenTags(plain);
    QCOMPARE(tags["id3v2"].toObject()["version"].toString(), "2.4.0");
    QCOMPARE(tags["id3v2"].toObject()["album"].toString(), "Ünïcode record");
    QCOMPARE(tags["id3v2"].toObject()["title"].toString(), ""); // only the given fields
    QCOMPARE(tags["id3v1"].toObject()["title"].toString(), "Song");
    QVERIFY(withoutId3v1(fileBytes(plain)).endsWith(audio));
    QCOMPARE(mutagenView(plain)["stream"].toObject()["layer"].toInt(), 3);
}

void TagCommandTest::genreByNameOrNumber_data() {
    QTest::addColumn<QString>("genre");
    QTest::addColumn<QString>("number");
    QTest::newRow("table name") << "Rock"
                                << "17";
    QTest::newRow("any case") << "show tunes"
                              << "69";
    QTest::newRow("second name") << "Caberet"
                                 << "65";
    QTest::newRow("standard name outside the table") << "Humour"
                                                     << "100";
    QTest::newRow("number") << "13"
                            << "13";
}

void TagCommandTest::genreByNameOrNumber() {
    QFETCH(QString, genre);
    QFETCH(QString, number);
    const QString path = fixtures_.mp3("genre.mp3");
    QCOMPARE(runQuelta({"tag", "set", "--genre", genre, path}).exitCode, 0);
    QCOMPARE(mutagenTags(path)["id3v1"].toObject()["genre"].toString(), number);
}

void TagCommandTest::refusedValuesWriteNothing_data() {
    QTest::addColumn<QStringList>("options");
    QTest::newRow("year with letters") << QStringList{"--year", "19x9"};
    QTest::newRow("year too large") << QStringList{"--year", "10000"};
    QTest::newRow("unknown genre") << QStringList{"--genre", "Polka Punk"};
    QTest::newRow("genre above 255") << QStringList{"--genre", "256"};
    QTest::newRow("no field") << QStringList{"--id3v2"};
}

void TagCommandTest::refusedValuesWriteNothing() {
    QFETCH(QStringList, options);
    const QString path = tagged("refused.mp3");
    const QByteArray before = fileBytes(path);
    const QueltaResult result = runQuelta(QStringList{"tag", "set"} + options + QStringList{path});
    QCOMPARE(result.exitCode, 2);
    QVERIFY(!result.err.isEmpty());
    QCOMPARE(fileBytes(path), before);
}

void TagCommandTest::exitCodes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    const QString good = fixtures_.mp3("good.mp3");
    const QString text = fixtures_.file("text.mp3", "not audio at all");
    const QString missing = fixtures_.path("missing.mp3");
    for (const char* verb : {"show", "set"}) {
        const QStringList command =
            QStringList{"tag", verb} +
            (QString(verb) == "set" ? QStringList{"--title", "T"} : QStringList{});
        QTest::addRow("%s good file", verb) << command + QStringList{good} << 0;
        QTest::addRow("%s missing file", verb) << command + QStringList{missing} << 3;
        QTest::addRow("%s not an MP3", verb) << command + QStringList{text} << 3;
        QTest::addRow("%s failing among good ones", verb)
            << command + QStringList{good, missing, good} << 1;
        QTest::addRow("%s bad option", verb) << command + QStringList{"--bad", good} << 2;
    }
    QTest::newRow("no verb") << QStringList{"tag"} << 2;
}

void TagCommandTest::exitCodes() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    const QueltaResult result = runQuelta(arguments);
    QCOMPARE(result.exitCode, exitCode);
    if (exitCode != 0)
        QVERIFY2(!result.err.isEmpty(), "a failure says why on standard error");
}

void TagCommandTest::dryRunWritesNothing() {
    const QString path = tagged("dry.mp3");
    const QByteArray before = fileBytes(path);
    const QStringList listing = QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden);
    const QueltaResult result = runQuelta(
        {"--json", "tag", "set", "-n", "--id3v2", "--title", "New", "--genre", "Pop", path});
    QCOMPARE(result.exitCode, 0);
    const QJsonObject line = result.jsonLines().value(0);
    QCOMPARE(line["dryRun"].toBool(), true);
    QCOMPARE(line["set"].toObject()["title"].toString(), "New");
    QCOMPARE(line["set"].toObject()["genre"].toString(), "Pop");
    QCOMPARE(fileBytes(path), before);
    QCOMPARE(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden), listing);
}

// A full disk, made by a file size limit that the program inherits: no
// room for a tag at the end, nor for a copy with a tag in front.
void TagCommandTest::writeFailureLosesNothing() {
    const QString path = fixtures_.mp3("full.mp3");
    const QByteArray before = fileBytes(path);
    const QStringList listing = QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden);
    QueltaResult result;
    {
        const FileSizeLimit limit(static_cast<rlim_t>(before.size()));
        result = runQuelta({"tag", "set", "--id3v2", "--title", "T", path});
    }
    QCOMPARE(result.exitCode, 1);
    QVERIFY(result.err.contains("full.mp3"));
    QCOMPARE(fileBytes(path), before);
    QCOMPARE(QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden), listing);
}

QTEST_GUILESS_MAIN(TagCommandTest)
#include "TagCommandTest.moc"
