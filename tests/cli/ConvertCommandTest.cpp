/*
 * Runs the quelta program as a child process and checks its decode and encode output against
 * outside readers: mpg123 for samples, mutagen, mp3info and riffView for tags and stream data, and
 * sox to make a long input. initTestCase builds one tagged MP3 in a temporary folder, and most
 * tests read it through tagged_. The tests share that folder through fixtures_, including the
 * "out" folder that exitCodes_data creates and exitCodes inspects after each row. Signal tests
 * start the program with QProcess and interrupt it once it has reported progress.
 */
#include "QueltaRun.h"
#include "support/Mp3Fixtures.h"
#include "support/OutsideReaders.h"
#include "support/Tools.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

// Hex in Latin-1, so it compares as a string against the "dataMd5" that riffView reports.
QString md5(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Only regular files, but hidden and system ones too, so a dot-prefixed temporary file left behind
// would show up.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

// `quelta decode` and `quelta encode`: samples against mpg123, tags through
// MP3 -> WAV -> MP3 against mutagen and mp3info, exit codes, dry runs and
// signals in the middle of an encode.
class ConvertCommandTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void decodeGivesMpg123SamplesAndTheTagsAsInfo();
    void tagsSurviveMp3ToWavToMp3();
    void infoInTheWindowsCodePageBecomesTags();
    void encodeAtBitRateDecodesWithMpg123();
    void exitCodes_data();
    void exitCodes();
    void existingOutput_data();
    void existingOutput();
    void dryRunWritesNothing();
    void signalDuringEncodeLeavesNothing_data();
    void signalDuringEncodeLeavesNothing();

  private:
    QTemporaryDir dir_;
    // Built from dir_.path(), which works only because dir_ is declared above it: members are
    // constructed in declaration order.
    Mp3Fixtures fixtures_{dir_.path()};
    QString tagged_;
};

void ConvertCommandTest::initTestCase() {
    QVERIFY(dir_.isValid());
    // The umlauts test the text encoding, and the album is longer than the 30 characters ID3v1
    // keeps, which tagsSurviveMp3ToWavToMp3 relies on.
    tagged_ =
        fixtures_.mp3("tagged.mp3", {"--add-id3v2", "--tt", "Grüße aus Köln", "--ta", "The Artist",
                                     "--tl", "An Album Title Longer Than Thirty", "--ty", "1987",
                                     "--tc", "said and done", "--tg", "Jazz"});
}

// The decoded data must match mpg123 byte for byte (equal MD5s). Each ID3 field maps to a RIFF
// INFO chunk: title INAM, artist IART, album IPRD, year ICRD, comment ICMT, genre IGNR. Here the
// album keeps its full length.
void ConvertCommandTest::decodeGivesMpg123SamplesAndTheTagsAsInfo() {
    const QString wav = fixtures_.path("decoded.wav");
    const QueltaResult result = runQuelta({"--json", "decode", tagged_, "-o", wav});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.jsonLines().first()["output"].toString(), wav);

    const QJsonObject riff = riffView(wav);
    const QByteArray reference = mpg123Samples(tagged_, fixtures_.path("mpg123.wav"));
    QVERIFY(!reference.isEmpty());
    QCOMPARE(riff["dataMd5"].toString(), md5(reference));
    QCOMPARE(riff["format"].toObject()["bits"].toInt(), 16);
    const QJsonObject expected{{"INAM", "Grüße aus Köln"},
                               {"IART", "The Artist"},
                               {"IPRD", "An Album Title Longer Than Thirty"},
                               {"ICRD", "1987"},
                               {"ICMT", "said and done"},
                               {"IGNR", "Jazz"}};
    QCOMPARE(riff["info"].toObject(), expected);
}

void ConvertCommandTest::tagsSurviveMp3ToWavToMp3() {
    const QString wav = fixtures_.path("trip.wav");
    const QString mp3 = fixtures_.path("trip.mp3");
    QCOMPARE(runQuelta({"decode", tagged_, "-o", wav}).exitCode, 0);
    QCOMPARE(runQuelta({"encode", wav, "-o", mp3}).exitCode, 0);

    QJsonObject before = mutagenView(tagged_)["tags"].toObject();
    QJsonObject after = mutagenView(mp3)["tags"].toObject();
    // The output tag must be ID3v2.4. The version is then dropped from both sides so the remaining
    // fields can compare equal whatever version the fixture has.
    QCOMPARE(after["version"].toInt(), 4);
    before.remove("version");
    after.remove("version");
    QCOMPARE(after, before);
    // mp3info reads the ID3v1 tag alone: the same fields, cut to its 30 characters.
    QCOMPARE(QString::fromLatin1(runToolOrThrow("mp3info", {"-p", "%t|%a|%l|%y|%c|%g", mp3})),
             QString("Grüße aus Köln|The Artist|An Album Title Longer Than Thi|1987|said and "
                     "done|Jazz"));
}

// The expected title shows the INFO bytes read as the Windows code page; the euro sign has no
// Latin-1 form, so ID3v1 gets '?'. A field absent from INFO gives an empty tag.
void ConvertCommandTest::infoInTheWindowsCodePageBecomesTags() {
    const QString wav = fixtures_.wavWithInfo(
        "cp1252.wav", fixtures_.tone(), {{"INAM", "Caf\xe9 \x80 la carte"}, {"IGNR", "Blues"}});
    const QString mp3 = fixtures_.path("cp1252.mp3");
    QCOMPARE(runQuelta({"encode", wav, "-o", mp3}).exitCode, 0);
    const QJsonObject tags = mutagenView(mp3)["tags"].toObject();
    QCOMPARE(tags["title"].toString(), QString("Café € la carte"));
    QCOMPARE(tags["genre"].toString(), "Blues");
    QCOMPARE(tags["artist"].toString(), QString());
    // ID3v1 holds Latin-1 only.
    QCOMPARE(QString::fromLatin1(runToolOrThrow("mp3info", {"-p", "%t|%g", mp3})),
             QString("Café ? la carte|Blues"));
}

void ConvertCommandTest::encodeAtBitRateDecodesWithMpg123() {
    const QString mp3 = fixtures_.path("tone-192.mp3");
    const QueltaResult result = runQuelta({"encode", "-b", "192", fixtures_.tone(), "-o", mp3});
    QCOMPARE(result.exitCode, 0);
    // "%L %r" prints the layer and bit rate, so "III 192" means a layer III stream at the rate
    // asked for.
    QCOMPARE(runToolOrThrow("mp3info", {"-p", "%L %r", mp3}), QByteArray("III 192"));
    QVERIFY(mutagenView(mp3)["tags"].isNull()); // a WAV without INFO gives no tags
    const QJsonObject source = riffView(fixtures_.tone())["format"].toObject();
    // Two bytes per 16-bit sample times the channels, e.g. 4 for stereo. The file size includes
    // the RIFF header, and the tolerance of two 1152-sample MPEG frames absorbs it along with the
    // encoder's padding.
    const qint64 frameBytes = 2 * source["channels"].toInt();
    const qint64 sourceFrames = QFileInfo(fixtures_.tone()).size() / frameBytes;
    const qint64 decodedFrames =
        mpg123Samples(mp3, fixtures_.path("mpg123-192.wav")).size() / frameBytes;
    QVERIFY2(qAbs(decodedFrames - sourceFrames) < 2 * 1152, QByteArray::number(decodedFrames));

    // A rate the sample rate does not allow: LAME's nearest, and the record says so.
    const QString low = fixtures_.path("low.mp3");
    // 320 kbit/s is asked for a mono 8000 Hz tone; the encode still succeeds, at a lower rate that
    // the JSON note must name.
    const QueltaResult lowResult =
        runQuelta({"--json", "encode", "-b", "320", fixtures_.tone(8000, 1), "-o", low});
    QCOMPARE(lowResult.exitCode, 0);
    const int actual = qRound(mutagenView(low)["stream"].toObject()["bitrate"].toDouble() / 1000);
    QVERIFY2(actual > 0 && actual < 320, QByteArray::number(actual));
    QVERIFY2(lowResult.jsonLines().first()["note"].toString().contains(
                 QStringLiteral("at %1 kbit/s").arg(actual)),
             lowResult.out);
}

// By these rows: 0 on success, 3 when the input is missing or not the right format, 1 when one
// input among several fails or the output cannot be written, and 2 for a bad command line such as
// -o with two inputs or bit rate 100.
void ConvertCommandTest::exitCodes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    const QString text = fixtures_.file("text.mp3", "not audio at all");
    const QString textWav = fixtures_.file("text.wav", "RIFF but not really");
    const QString missing = fixtures_.path("missing.mp3");
    const QString out = fixtures_.path("out");
    // Created here because the data function runs before any row, and exitCodes lists this folder
    // after each one.
    QDir().mkpath(out);
    const QStringList decodeInto{"decode", "--out-dir", out};
    QTest::newRow("decode: good file") << decodeInto + QStringList{tagged_} << 0;
    QTest::newRow("decode: missing file") << decodeInto + QStringList{missing} << 3;
    QTest::newRow("decode: not an MP3") << decodeInto + QStringList{text} << 3;
    // Overwrite keeps the tagged output that an earlier row leaves in out from being a second
    // failure, so the exit 1 comes from the text file alone.
    QTest::newRow("decode: failing among good ones")
        << QStringList{"decode", "--on-exist", "overwrite", "--out-dir",
                       out,      tagged_,      text,        fixtures_.mp3("second.mp3")}
        << 1;
    QTest::newRow("decode: unwritable output")
        << QStringList{"decode", tagged_, "-o", fixtures_.path("no/such/folder/x.wav")} << 1;
    QTest::newRow("decode: -o with two inputs")
        << QStringList{"decode", tagged_, fixtures_.mp3("second.mp3"), "-o",
                       fixtures_.path("x.wav")}
        << 2;
    QTest::newRow("encode: an MP3") << QStringList{"encode", "--out-dir", out, tagged_} << 3;
    QTest::newRow("encode: not a WAV") << QStringList{"encode", "--out-dir", out, textWav} << 3;
    QTest::newRow("encode: bit rate MP3 has not")
        << QStringList{"encode", "-b", "100", fixtures_.tone()} << 2;
}

void ConvertCommandTest::exitCodes() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    const QueltaResult result = runQuelta(arguments);
    QCOMPARE(result.exitCode, exitCode);
    if (exitCode != 0)
        QVERIFY2(!result.err.isEmpty(), "a failure says why on standard error");
    // Even a failed run must leave no temporary file (".tmp" or dot-prefixed) among the outputs.
    for (const QString& left : filesIn(fixtures_.path("out")))
        QVERIFY2(!left.contains(".tmp") && !left.startsWith('.'), qPrintable(left));
}

void ConvertCommandTest::existingOutput_data() {
    QTest::addColumn<QString>("policy");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("replaced");
    // An empty policy leaves --on-exist off, so this row tests the default: exit 1 and the old
    // file kept.
    QTest::newRow("fail (the default)") << QString() << 1 << false;
    QTest::newRow("skip") << "skip" << 0 << false;
    QTest::newRow("overwrite") << "overwrite" << 0 << true;
}

void ConvertCommandTest::existingOutput() {
    QFETCH(QString, policy);
    QFETCH(int, exitCode);
    QFETCH(bool, replaced);
    const QString mp3 = fixtures_.path("existing.mp3");
    const QByteArray old = "an older file";
    // Rewritten for every row, so each policy starts from the same older bytes.
    fixtures_.file("existing.mp3", old);
    QStringList arguments{"encode", fixtures_.tone(), "-o", mp3};
    if (!policy.isEmpty())
        arguments << "--on-exist" << policy;
    const QueltaResult result = runQuelta(arguments);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(fileBytes(mp3) != old, replaced);
    // Different bytes alone could be any file; layer 3 shows a real MP3 replaced it.
    if (replaced)
        QCOMPARE(mutagenView(mp3)["stream"].toObject()["layer"].toInt(), 3);
}

void ConvertCommandTest::dryRunWritesNothing() {
    QTemporaryDir folder;
    const QString mp3 = folder.filePath("song.mp3");
    QVERIFY(QFile::copy(tagged_, mp3));
    const QString wav = folder.filePath("tone.wav");
    QVERIFY(QFile::copy(fixtures_.tone(), wav));

    // -n and --dry-run both plan without writing. The output defaults to the input's folder with
    // the extension swapped, and the folder must still hold only the two copies.
    const QueltaResult decode = runQuelta({"decode", "-n", mp3});
    QCOMPARE(decode.exitCode, 0);
    QVERIFY2(decode.out.contains(folder.filePath("song.wav").toUtf8()), decode.out);
    const QueltaResult encode = runQuelta({"--json", "encode", "--dry-run", wav});
    QCOMPARE(encode.exitCode, 0);
    const QJsonObject record = encode.jsonLines().first();
    QCOMPARE(record["output"].toString(), folder.filePath("tone.mp3"));
    QCOMPARE(record["type"].toString(), "plan");
    QCOMPARE(filesIn(folder.path()), QStringList({"song.mp3", "tone.wav"}));
}

void ConvertCommandTest::signalDuringEncodeLeavesNothing_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGTERM") << SIGTERM;
}

void ConvertCommandTest::signalDuringEncodeLeavesNothing() {
    QFETCH(int, signal);
    QTemporaryDir folder;
    const QString wav = folder.filePath("long.wav");
    // Ten minutes of pink noise keeps the encode running long enough for the signal to arrive
    // mid-way.
    runToolOrThrow("sox",
                   {"-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "600", "pinknoise"});
    QProcess quelta;
    quelta.start(queltaProgram(), {"--json", "--progress", "encode", wav});
    QVERIFY(quelta.waitForStarted());
    // Once a progress line arrives the encode is under way.
    while (!quelta.canReadLine())
        QVERIFY(quelta.waitForReadyRead(60000));
    QVERIFY(quelta.readLine().contains("\"progress\""));
    QCOMPARE(::kill(static_cast<pid_t>(quelta.processId()), signal), 0);
    QVERIFY(quelta.waitForFinished(10000));
    // A normal exit with code 130, for SIGTERM as well as SIGINT, shows the program handles the
    // signal and exits by itself. Only the input may remain, so no partial MP3 is left.
    QCOMPARE(quelta.exitStatus(), QProcess::NormalExit);
    QCOMPARE(quelta.exitCode(), 130);
    QCOMPARE(filesIn(folder.path()), QStringList{"long.wav"});
}

QTEST_GUILESS_MAIN(ConvertCommandTest)
#include "ConvertCommandTest.moc"
