#include "QueltaRun.h"
#include "support/CdAudioFixtures.h"
#include "support/Mp3Fixtures.h"
#include "support/TestFiles.h"
#include "support/Tools.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {
// A five-second MP3 of a rising tone (different on each channel) made by
// sox and LAME, with the ID3 tags `lameTags` (such as --tt TITLE).
QString makeMp3(const QString& path, int rate, int channels, const QStringList& lameTags = {}) {
    const QString wav = path + QStringLiteral(".source.wav");
    runToolOrThrow("sox", {"-n", "-r", QString::number(rate), "-c", QString::number(channels), "-b",
                           "16", wav, "synth", "5.1", "sine", "200-2000", "sine", "300-3000"});
    runToolOrThrow("lame", QStringList{"--quiet", "--resample", QString::number(rate / 1000.0)} +
                               lameTags + QStringList{wav, path});
    QFile::remove(wav);
    return path;
}

// The samples mpg123 decodes from `mp3`, as 16-bit little-endian bytes.
QByteArray mpg123Samples(const QString& mp3) {
    const QString wav = mp3 + QStringLiteral(".mpg123.wav");
    runToolOrThrow("mpg123", {"-q", "-w", wav, mp3});
    const QByteArray samples = wavSamples(wav);
    QFile::remove(wav);
    return samples;
}

// Mono samples played on both channels.
QByteArray onBothChannels(const QByteArray& mono) {
    QByteArray stereo;
    for (qsizetype at = 0; at < mono.size(); at += 2)
        stereo += mono.mid(at, 2) + mono.mid(at, 2);
    return stereo;
}

qint64 sectorsOf(qint64 frames) {
    return std::max<qint64>(300, (frames + 587) / 588);
}

// Each track's length in sectors as cdrdao reads the sheet.
QList<qint64> cdrdaoLengths(const QString& cue) {
    const ToolResult toc = runTool("sh", {"-c", "cd \"$1\" && exec cdrdao show-toc \"$2\"", "sh",
                                          QFileInfo(cue).path(), QFileInfo(cue).fileName()});
    static const QRegularExpression span(
        QStringLiteral(R"(START\s+\S+\(\s*(\d+)\)\s+END\s+\S+\(\s*(\d+)\))"));
    QList<qint64> lengths;
    for (auto match = span.globalMatch(QString::fromUtf8(toc.out)); match.hasNext();) {
        const auto m = match.next();
        lengths << m.captured(2).toLongLong() - m.captured(1).toLongLong();
    }
    return lengths;
}

// Track `track` of the image as cd-paranoia reads it.
QByteArray paranoiaTrack(const QString& cue, int track) {
    const QString wav = QFileInfo(cue).path() + QStringLiteral("/back.wav");
    runToolOrThrow("cd-paranoia", {"-c", "-d", cue, "-Z", "-w", QString::number(track), wav});
    const QByteArray samples = wavSamples(wav);
    QFile::remove(wav);
    return samples;
}

bool isThenSilence(const QByteArray& got, const QByteArray& samples) {
    return got.startsWith(samples) &&
           got.mid(samples.size()).count('\0') == got.size() - samples.size();
}

// The paths of the records that `keep` takes.
QStringList pathsWhere(const QueltaResult& result,
                       const std::function<bool(const QJsonObject&)>& keep) {
    QStringList paths;
    for (const QJsonObject& record : result.jsonLines())
        if (keep(record))
            paths << record["path"].toString();
    return paths;
}

QString imageOf(const QueltaResult& result) {
    QString cue;
    for (const QJsonObject& record : result.jsonLines())
        cue = record["image"].toString().isEmpty() ? cue : record["image"].toString();
    return cue;
}
} // namespace

// `quelta cd burn` of MP3 files and playlists, decoded while written, and
// the CD-TEXT it writes from their tags; images checked with cdrdao,
// cd-paranoia, cd-info and mpg123.
class CdBurnCommandTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void burnsMp3sAndPlaylists();
    void verifyNamesAChangedMp3Track();
    void refusedBeforeWriting_data();
    void refusedBeforeWriting();
    void cdTextFromTheTags();

  private:
    QString path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
    QStringList inputs_;  // as given to burn: a WAV, an MP3, a playlist, an MP3
    QStringList sources_; // the files in disc order
    QByteArray wavSamples_;
    QString cue_;
};

// A WAV, a 44.1 kHz stereo MP3, a playlist of a 48 kHz MP3 beside it and a
// 44.1 kHz mono one in a folder of its own, and a 22.05 kHz mono MP3.
void CdBurnCommandTest::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(QDir(dir_.path()).mkdir("list"));
    wavSamples_ = writeCdWav(path("a.wav"), 44100 * 5 + 7, 3);
    sources_ = {path("a.wav"), makeMp3(path("b.mp3"), 44100, 2),
                makeMp3(path("c 48k.mp3"), 48000, 2), makeMp3(path("list/d mono.mp3"), 44100, 1),
                makeMp3(path("e.mp3"), 22050, 1)};
    writeBytes(path("list/list.m3u"), "../c 48k.mp3\r\nd mono.mp3\r\n");
    inputs_ = {sources_[0], sources_[1], path("list/list.m3u"), sources_[4]};
    const QueltaResult burned = runQuelta(
        QStringList{"--json", "cd", "burn", "--verify", "--image", path("images")} + inputs_);
    QVERIFY2(burned.exitCode == 0, burned.err.constData());
    cue_ = imageOf(burned);
    QCOMPARE(pathsWhere(burned, [](const QJsonObject& r) { return r["verified"].toBool(); }),
             sources_);
}

// Each track is as long as its decoded samples at 44.1 kHz; a 44.1 kHz
// track holds exactly mpg123's samples, a mono one them on both channels.
void CdBurnCommandTest::burnsMp3sAndPlaylists() {
    const QByteArray b = mpg123Samples(sources_[1]);
    const QByteArray d = onBothChannels(mpg123Samples(sources_[3]));
    const qint64 c48 = mpg123Samples(sources_[2]).size() / 4;
    const qint64 e22 = mpg123Samples(sources_[4]).size() / 2;
    const QList<qint64> frames{wavSamples_.size() / 4, b.size() / 4, (c48 * 44100 + 24000) / 48000,
                               d.size() / 4, e22 * 2};
    QList<qint64> expected;
    for (qint64 count : frames)
        expected << sectorsOf(count);
    QCOMPARE(cdrdaoLengths(cue_), expected);

    const QByteArray track2 = paranoiaTrack(cue_, 2);
    QCOMPARE(track2.size(), expected[1] * 2352);
    QVERIFY(isThenSilence(track2, b));
    QVERIFY(isThenSilence(paranoiaTrack(cue_, 4), d));
    QVERIFY(isThenSilence(paranoiaTrack(cue_, 1), wavSamples_));
    // The resampled tracks carry sound up to their last frame.
    for (int track : {3, 5}) {
        const QByteArray got = paranoiaTrack(cue_, track);
        const qint64 end = frames[track - 1] * 4;
        QVERIFY(got.mid(end - 4410 * 4, 4410 * 4).count('\0') < 4410 * 2);
        QCOMPARE(got.mid(end).count('\0'), got.size() - end);
    }
}

// One byte changed in the 48 kHz track: `cd verify` with the same inputs
// names that MP3.
void CdBurnCommandTest::verifyNamesAChangedMp3Track() {
    QTemporaryDir copy;
    const QString cue = copy.filePath("disc.cue");
    QVERIFY(QFile::copy(cue_, cue));
    QByteArray bin = readBytes(cue_.chopped(4) + ".bin");
    const QList<qint64> lengths = cdrdaoLengths(cue_);
    const qint64 inThirdTrack = (lengths[0] + lengths[1] + 10) * 2352 + 5;
    bin[inThirdTrack] = char(bin[inThirdTrack] ^ 0x10);
    writeBytes(copy.filePath("disc.bin"), bin);
    writeBytes(cue, readBytes(cue).replace(QFileInfo(cue_).completeBaseName().toUtf8() + ".bin",
                                           "disc.bin"));
    const QueltaResult checked = runQuelta(QStringList{"--json", "cd", "verify", cue} + inputs_);
    QCOMPARE(checked.exitCode, 6);
    QCOMPARE(pathsWhere(checked, [](const QJsonObject& r) { return r["type"] == "error"; }),
             QStringList{sources_[2]});
    QVERIFY(checked.out.contains("Track 3 as written differs"));
}

void CdBurnCommandTest::refusedBeforeWriting_data() {
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<QString>("named");
    writeBytes(path("missing.m3u"), "b.mp3\r\nnot there.mp3\r\n");
    writeBytes(path("words.mp3"), "These are words, not audio.\r\n");
    QTest::newRow("a playlist entry that is missing")
        << QStringList{sources_[0], path("missing.m3u")} << QStringLiteral("Entry 2: ");
    QTest::newRow("a file that is no MP3")
        << QStringList{path("words.mp3"), sources_[1]}
        << QStringLiteral("it is neither a WAV nor an MP3 file.");
    QTest::newRow("a playlist that is missing")
        << QStringList{sources_[1], path("none.m3u")} << QStringLiteral("none.m3u");
    writeBytes(path("empty.m3u"), {});
    QTest::newRow("nothing but an empty playlist")
        << QStringList{path("empty.m3u")} << QStringLiteral("No tracks were given.");
    // A folder or a list says nothing of the order or the repeats of a disc.
    QTest::newRow("a folder") << QStringList{"-r", dir_.path()} << QStringLiteral("-r");
    QTest::newRow("a list") << QStringList{"--files-from", path("missing.m3u")}
                            << QStringLiteral("--files-from");
}

// Nothing is written when any input cannot be a track; the error names it.
void CdBurnCommandTest::refusedBeforeWriting() {
    QFETCH(QStringList, inputs);
    QFETCH(QString, named);
    const QString images = path("refused");
    const QueltaResult result = runQuelta(QStringList{"cd", "burn", "--image", images} + inputs);
    QCOMPARE(result.exitCode, inputs.first().startsWith('-') ? 2 : 3);
    QVERIFY2(result.err.contains(named.toUtf8()), result.err.constData());
    QVERIFY(!QFileInfo::exists(images));
}

// Titles and performers from ID3 tags and from a WAV's LIST/INFO, the
// album the tracks share, and the disc's performer from --artist: in the
// sheet as CD-TEXT, which cd-info and `quelta cd tracks` read back and a rip
// names its files by.
void CdBurnCommandTest::cdTextFromTheTags() {
    Mp3Fixtures fixtures(dir_.path());
    const QString wav = fixtures.wavWithInfo(
        "tagged.wav", path("a.wav"),
        {{"INAM", "Caf\xC3\xA9 Song"}, {"IART", "Singer"}, {"IPRD", "Record"}});
    const QString mp3 =
        makeMp3(path("tagged.mp3"), 44100, 2, {"--tt", "Second", "--ta", "Band", "--tl", "Record"});
    const QueltaResult burned = runQuelta(
        {"--json", "cd", "burn", "--artist", "Various", "--image", path("text"), wav, mp3});
    QVERIFY2(burned.exitCode == 0, burned.err.constData());
    const QString cue = imageOf(burned);

    const ToolResult info =
        runTool("cd-info", {"--no-header", "--no-device-info", "--cue-file", cue});
    const QString report = QString::fromUtf8(info.out);
    for (const char* line : {"TITLE: Record", "PERFORMER: Various", "TITLE: Café Song",
                             "PERFORMER: Singer", "TITLE: Second", "PERFORMER: Band"})
        QVERIFY2(report.contains(line), qPrintable(report));

    const QueltaResult tracks = runQuelta({"--json", "cd", "tracks", cue});
    QCOMPARE(tracks.exitCode, 0);
    QStringList titles;
    for (const QJsonObject& record : tracks.jsonLines())
        if (record["type"] == "track")
            titles << record["title"].toString() + " / " + record["performer"].toString();
    QCOMPARE(titles, (QStringList{"Café Song / Singer", "Second / Band"}));

    const QString out = path("ripped");
    QVERIFY(QDir().mkpath(out));
    const QueltaResult ripped =
        runQuelta({"cd", "rip", cue, "--out-dir", out, "-o", "{title}.wav"});
    QCOMPARE(ripped.exitCode, 0);
    QCOMPARE(QDir(out).entryList(QDir::Files, QDir::Name),
             (QStringList{"Café Song.wav", "Second.wav"}));
}

QTEST_GUILESS_MAIN(CdBurnCommandTest)
#include "CdBurnCommandTest.moc"
