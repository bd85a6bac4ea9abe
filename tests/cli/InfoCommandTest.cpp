/*
 * Checks the `info` command of the built program from outside. Each test makes MP3 files in a
 * temporary folder, through the fixtures or through sox and LAME. It runs the program with
 * runQuelta and compares its exit code or JSON output with what mp3info and mutagen report for the
 * same file. Files made in one test stay in the folder for the tests that follow.
 */
#include "QueltaRun.h"
#include "support/Mp3Fixtures.h"
#include "support/OutsideReaders.h"
#include "support/Tools.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

// `quelta info`: exit codes for every kind of input, and the details against mp3info.
class InfoCommandTest : public QObject {
    Q_OBJECT
  private slots:
    void exitCodes_data();
    void exitCodes();
    void detailsAgreeWithMp3info();
    void secondsModeAndRateAgreeWithMp3info_data();
    void secondsModeAndRateAgreeWithMp3info();
    void privateBitIsRead();
    void tagsPresentAreShown();

  private:
    // A three-second tone encoded by LAME: long enough for mp3info to give
    // its bit rate and playing time.
    QString threeSeconds(const QString& name, const QStringList& lameOptions, int sampleRate,
                         int channels);

    // Declared before fixtures_ because members are built in declaration order and fixtures_ takes
    // this folder's path.
    QTemporaryDir dir_;
    Mp3Fixtures fixtures_{dir_.path()};
};

void InfoCommandTest::exitCodes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // These files are made while the rows are built, before any row runs; missing.mp3 is only a
    // path and is never created.
    const QString good = fixtures_.mp3("good.mp3");
    const QString text = fixtures_.file("text.mp3", "not audio at all");
    const QString missing = fixtures_.path("missing.mp3");
    // A lone file that cannot be read, whether missing or not audio, gives 3; a folder or a
    // misused command line gives 2.
    QTest::newRow("one good file") << QStringList{"info", good} << 0;
    QTest::newRow("missing file") << QStringList{"info", missing} << 3;
    QTest::newRow("not an MP3") << QStringList{"info", text} << 3;
    QTest::newRow("a folder") << QStringList{"info", dir_.path()} << 2;
    // One failure among successes gives 1, not the 3 the same missing file gives on its own.
    QTest::newRow("one failing among good ones") << QStringList{"info", good, missing, good} << 1;
    QTest::newRow("bad option") << QStringList{"info", "--no-such-option", good} << 2;
    QTest::newRow("no file") << QStringList{"info"} << 2;
    QTest::newRow("no command") << QStringList{} << 2;
}

void InfoCommandTest::exitCodes() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    const QString fault = exitCodeFault(arguments, exitCode);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void InfoCommandTest::detailsAgreeWithMp3info() {
    const QString path = fixtures_.mp3("crc.mp3", {"-p", "-c", "-b", "160"}, 32000, 2);
    const QueltaResult result = runQuelta({"--json", "info", path});
    QCOMPARE(result.exitCode, 0);
    const QList<QJsonObject> lines = result.jsonLines();
    // One file gives exactly one line, while two files in tagsPresentAreShown give three.
    QCOMPARE(lines.size(), 1);
    const QJsonObject file = lines.first();
    QCOMPARE(file["type"].toString(), "file");
    QCOMPARE(file["path"].toString(), path);
    const QStringList reference =
        QString::fromUtf8(runToolOrThrow("mp3info", {"-p", "%L|%r|%Q|%E|%C|%O", path})).split('|');
    QCOMPARE(reference.size(), 6);
    // QString(count, 'I') repeats the letter, so layer 3 becomes "III", the form the reference is
    // compared in.
    QCOMPARE(QString(file["layer"].toInt(), 'I'), reference[0]);
    QCOMPARE(file["bitrate"].toInt(), 160); // mp3info gives 0 for a file this short
    QCOMPARE(file["sampleRate"].toInt(), reference[2].toInt());
    QCOMPARE(file["crc"].toBool(), reference[3] == "Yes");
    QCOMPARE(file["copyright"].toBool(), reference[4] == "Yes");
    QCOMPARE(file["original"].toBool(), reference[5] == "Yes");
}

QString InfoCommandTest::threeSeconds(const QString& name, const QStringList& lameOptions,
                                      int sampleRate, int channels) {
    // The WAV is named only by rate and channels, so rows with the same pair share it and it is
    // synthesised once; the MP3 is encoded again on every call.
    const QString wav =
        fixtures_.path(QStringLiteral("long-%1-%2.wav").arg(sampleRate).arg(channels));
    if (!QFile::exists(wav))
        // -D: without sox's random dither, the same samples every run
        runToolOrThrow("sox",
                       {"-D", "-n", "-r", QString::number(sampleRate), "-c",
                        QString::number(channels), "-b", "16", wav, "synth", "3", "sine", "440"});
    const QString target = fixtures_.path(name);
    // --resample takes kilohertz, hence the division: 22050 becomes "22.05" and 48000 becomes
    // "48".
    runToolOrThrow("lame",
                   QStringList{"--quiet", "--resample", QString::number(sampleRate / 1000.0)} +
                       lameOptions + QStringList{wav, target});
    return target;
}

void InfoCommandTest::secondsModeAndRateAgreeWithMp3info_data() {
    QTest::addColumn<QStringList>("lameOptions");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<bool>("vbr");
    QTest::newRow("joint stereo CBR") << QStringList{"-b", "128"} << 44100 << 2 << false;
    QTest::newRow("stereo without an information frame")
        << QStringList{"-m", "s", "-t", "-b", "192"} << 48000 << 2 << false;
    QTest::newRow("dual channel") << QStringList{"-m", "d", "-b", "160"} << 44100 << 2 << false;
    QTest::newRow("mono MPEG-2") << QStringList{"-m", "m", "-b", "64"} << 22050 << 1 << false;
    QTest::newRow("VBR") << QStringList{"-V", "2"} << 44100 << 2 << true;
}

// mp3info for the mode, the rate, the whole seconds and a constant bit rate;
// mutagen, which knows the encoder's padding, for the seconds to a tenth, and
// for the average of a VBR stream: it takes the bytes over the playing time,
// as we do, where mp3info averages the frames' nominal rates (59.4 against
// mutagen's 58.5 kbit/s for this tone).
void InfoCommandTest::secondsModeAndRateAgreeWithMp3info() {
    QFETCH(QStringList, lameOptions);
    QFETCH(int, sampleRate);
    QFETCH(int, channels);
    QFETCH(bool, vbr);
    // The row's tag names the file, for example "VBR.mp3", so each row encodes into its own file.
    const QString path = threeSeconds(QTest::currentDataTag() + QStringLiteral(".mp3"), lameOptions,
                                      sampleRate, channels);
    const QueltaResult result = runQuelta({"--json", "info", path});
    QCOMPARE(result.exitCode, 0);
    // value(0) gives an empty object when there are no lines, so the checks below fail on a
    // missing field instead of indexing past the end.
    const QJsonObject file = result.jsonLines().value(0);
    const QStringList reference =
        QString::fromUtf8(runToolOrThrow("mp3info", {"-r", "a", "-p", "%o|%r|%S|%Q", path}))
            .split('|');
    QCOMPARE(reference.size(), 4);
    QCOMPARE(file["mode"].toString(), reference[0]);
    const QJsonObject mutagen = mutagenView(path)["stream"].toObject();
    // mutagen gives bit/s and is divided down to kbit/s. Either way one kbit/s of difference is
    // allowed, so a reported 59 against 58.5 passes, since 0.5 ≤ 1.
    const double referenceRate =
        vbr ? mutagen["bitrate"].toDouble() / 1000 : reference[1].toDouble();
    QVERIFY2(qAbs(file["bitrate"].toInt() - referenceRate) <= 1,
             qPrintable(
                 QStringLiteral("%1 against %2").arg(file["bitrate"].toInt()).arg(referenceRate)));
    QCOMPARE(file["vbr"].toBool(), vbr);
    // Rounded to the nearest whole second before comparing, so 3.03 s meets a reference of 3.
    QCOMPARE(qRound(file["seconds"].toDouble()), reference[2].toInt());
    QCOMPARE(file["sampleRate"].toInt(), reference[3].toInt());
    const double mutagenSeconds = mutagen["length"].toDouble();
    QVERIFY2(qAbs(file["seconds"].toDouble() - mutagenSeconds) < 0.1,
             qPrintable(QStringLiteral("%1 s against %2 s")
                            .arg(file["seconds"].toDouble())
                            .arg(mutagenSeconds)));
}

// No encoder sets the private bit: it is set by hand in every frame header
// of a stream without an information frame.
void InfoCommandTest::privateBitIsRead() {
    // -t leaves out the information frame, so every step of the loop below must land on a frame
    // header, which the 0xFF check confirms.
    const QString path = threeSeconds("private.mp3", {"-t", "-b", "128"}, 44100, 2);
    QByteArray bytes = fileBytes(path);
    // Each step is 417 bytes, one more when bit 1 of the third header byte is set; the loop stops
    // once fewer than four bytes, a whole header, remain, so bytes[at + 2] is always in range.
    for (qsizetype at = 0; at + 4 <= bytes.size(); at += 417 + ((uchar(bytes[at + 2]) >> 1) & 1)) {
        QVERIFY(uchar(bytes[at]) == 0xFF);
        // Sets bit 0 of the third header byte and leaves its other bits, including bit 1 that
        // sizes the next step, as they were.
        bytes[at + 2] = char(bytes[at + 2] | 1);
    }
    // Writes the changed bytes back over the same file, so path now names the altered stream.
    fixtures_.file("private.mp3", bytes);
    const QJsonObject file = runQuelta({"--json", "info", path}).jsonLines().value(0);
    QCOMPARE(file["private"].toBool(), true);
    // The bit rate must still read as 128, so the set bit does not disturb how the rest of the
    // header is read.
    QCOMPARE(file["bitrate"].toInt(), 128);
}

void InfoCommandTest::tagsPresentAreShown() {
    const QString both =
        fixtures_.mp3("both.mp3", {"--tt", "Song", "--ta", "Band", "--ty", "1999", "--add-id3v2"});
    const QString none = fixtures_.mp3("none.mp3");
    const QList<QJsonObject> lines = runQuelta({"--json", "info", both, none}).jsonLines();
    QCOMPARE(lines.size(), 3); // and the summary
    QCOMPARE(lines[0]["id3v1"].toObject()["title"].toString(), "Song");
    QCOMPARE(lines[0]["id3v2"].toObject()["artist"].toString(), "Band");
    // The version is not fixed here but taken from mutagen's reading of the same file.
    QCOMPARE(lines[0]["id3v2"].toObject()["version"].toString(),
             mutagenTags(both)["id3v2"].toObject()["version"].toString());
    // Both keys must be there with a null value: a missing key reads as undefined, and isNull() is
    // false for undefined.
    QVERIFY(lines[1]["id3v1"].isNull());
    QVERIFY(lines[1]["id3v2"].isNull());
}

QTEST_GUILESS_MAIN(InfoCommandTest)
#include "InfoCommandTest.moc"
