/*
 * Tests Mp3Info's header reading and tag reading and writing. Each result is checked against
 * outside tools (mp3info, id3v2, lame, sox, TagLib) and by comparing the file's bytes before and
 * after a save. Fixtures are built by Mp3Fixtures inside a temporary directory owned by the test
 * object. The helpers here parse mp3info's report, cap the file size, add an APE tag, split the
 * ID3v2 tag from the audio and read ID3v2 values through TagLib. Failures are caught as
 * ComponentError and compared by their reason text.
 */
#include "core/tags/Mp3Info.h"

#include "core/ComponentError.h"
#include "support/Mp3Fixtures.h"
#include "support/OutsideReaders.h"
#include "support/Tools.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <taglib/apetag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

namespace {

// The reason a call fails with, or a null text when it does not fail.
template <class Call> QString failureOf(Call call) {
    // Only ComponentError is caught; any other exception propagates and fails the test.
    try {
        call();
    } catch (const ComponentError& error) {
        return error.reason();
    }
    // A null text, not an empty one, so callers can use isNull to tell "did not fail" from a
    // failure with an empty reason.
    return {};
}

QByteArray sha256(const QByteArray& bytes) {
    // Comparing hex digests keeps a failed QCOMPARE from printing whole files.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The header values as `mp3info -x` reports them.
struct OutsideHeader {
    int kbps = -1;
    int kHz = -1;
    int layer = -1;
    bool stereo = false;
    bool crc = false;
    bool copyright = false;
    bool original = false;
};

OutsideHeader mp3infoHeader(const QString& path) {
    // -F: the quick scan samples frames at random and now and then calls a CBR
    // file "Variable". The exit code is 1 for a file without an ID3v1 tag.
    const QString report = QString::fromUtf8(runTool("mp3info", {"-x", "-F", path}).out);
    // Finds the line "Name: value" in multiline mode and returns the trimmed value; a missing
    // field gives an empty text.
    const auto field = [&](const QString& name) {
        const auto match =
            QRegularExpression("^" + name + ":\\s*(.*)$", QRegularExpression::MultilineOption)
                .match(report);
        return match.captured(1).trimmed();
    };
    const QString audioLine = field("Audio");
    // E.g. "128 kbps, 44 kHz (joint stereo)" gives 128, 44 and "joint stereo"; anything other than
    // "mono" counts as stereo. A line that does not match yields 0 for both numbers.
    const auto audio = QRegularExpression("(\\d+) kbps, (\\d+) kHz \\((.*)\\)").match(audioLine);
    OutsideHeader header;
    header.kbps = audio.captured(1).toInt();
    header.kHz = audio.captured(2).toInt();
    header.stereo = audio.captured(3) != "mono";
    // The last word of the media type, e.g. "III", has index 2 and becomes layer 3; an unknown
    // word gives -1 + 1 = 0.
    header.layer = QStringList{"I", "II", "III"}.indexOf(field("Media Type").section(' ', -1)) + 1;
    header.crc = field("CRC") == "Yes";
    header.copyright = field("Copyright") == "Yes";
    header.original = field("Original") == "Yes";
    return header;
}

// Writes stop at the file size given, as on a full disk, while this lives.
class FileSizeLimit {
  public:
    // Lowers only the soft limit and keeps the hard one. SIGXFSZ is ignored so that a write past
    // the limit fails with an error instead of killing the test process.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    // Restores the limit and the signal handler saved in the constructor.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

  private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

void addApeTag(const QString& path, const char* title) {
    // The false argument skips reading audio properties; only the tags are needed.
    TagLib::MPEG::File file(QFile::encodeName(path).constData(),
                            TagLib::ID3v2::FrameFactory::instance(), false);
    file.APETag(true)->setTitle(title);
    // Saves only an APE tag; StripNone keeps the tags already there, and DoNotDuplicate writes no
    // other tag type.
    if (!file.save(TagLib::MPEG::File::APE, TagLib::File::StripNone, TagLib::ID3v2::v4,
                   TagLib::File::DoNotDuplicate))
        throw std::runtime_error("cannot add an APE tag");
}

qsizetype id3v2Size(const QByteArray& file) {
    const auto* p = reinterpret_cast<const uchar*>(file.constData());
    // The ID3v2 size is four 7-bit bytes (syncsafe) and excludes the 10-byte header, e.g. bytes 00
    // 00 02 01 give 2 << 7 | 1 = 257, so 267 in all; a file without "ID3" gives 0.
    return file.startsWith("ID3") ? 10 + (p[6] << 21 | p[7] << 14 | p[8] << 7 | p[9]) : 0;
}

// The audio: what lies between the ID3v2 tag and the ID3v1 tag.
QByteArray audioOf(const QByteArray& file) {
    // The ID3v1 tag is dropped first, then the ID3v2 tag is sliced off the front.
    const QByteArray rest = withoutId3v1(file);
    return rest.sliced(id3v2Size(rest));
}

// The six values as TagLib reads them from the ID3v2 tag.
QStringList tagLibId3v2(const QString& path) {
    TagLib::MPEG::File file(QFile::encodeName(path).constData(),
                            TagLib::ID3v2::FrameFactory::instance(), false);
    const TagLib::ID3v2::Tag* tag = file.ID3v2Tag();
    // Without an ID3v2 tag the list is empty, which compares unequal to any six values.
    if (!tag)
        return {};
    const auto text = [](const TagLib::String& s) {
        return QString::fromStdWString(s.toWString());
    };
    // Artist, album, title, year as a number (0 if absent), comment and genre, the order the tests
    // index into.
    return {text(tag->artist()),          text(tag->album()),   text(tag->title()),
            QString::number(tag->year()), text(tag->comment()), text(tag->genre())};
}

void convertToId3v24(const QString& path) {
    TagLib::MPEG::File file(QFile::encodeName(path).constData(),
                            TagLib::ID3v2::FrameFactory::instance(), false);
    // Rewrites the existing ID3v2 tag as version 4 without touching or adding other tags.
    if (!file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v4,
                   TagLib::File::DoNotDuplicate))
        throw std::runtime_error("cannot convert the tag to ID3v2.4");
}

} // namespace

// The ways a file opened by Mp3Info is spoiled before writeTag is called.
enum class Spoil { DirectoryInItsPlace, FolderRemoved, DiskFull, NoLongerAnMp3 };
// Registers the enum so it can be a QTest data column.
Q_DECLARE_METATYPE(Spoil)

class Mp3InfoTest : public QObject {
    Q_OBJECT

  private slots:
    void header_data();
    void header();
    void valuesWithoutFileOrTag();
    void readsTagWrittenByOutsideTool();
    void writtenTagIsReadByOutsideTools();
    void saveChangesNoByteOutsideTheTag_data();
    void saveChangesNoByteOutsideTheTag();
    void textIsFittedIntoTheTag();
    void everyWriteReadsTheFileAfresh();
    void refusesWhatIsNotAnMp3_data();
    void refusesWhatIsNotAnMp3();
    void writeTagReportsAnUnwritableFile_data();
    void writeTagReportsAnUnwritableFile();
    void yearText_data();
    void yearText();
    void genreNumbers();
    void firstFrameIsSoughtOnlyNearTheStart_data();
    void firstFrameIsSoughtOnlyNearTheStart();
    void vbrFileShowsItsAverageBitRate_data();
    void vbrFileShowsItsAverageBitRate();
    void fileWithoutId3v1ShowsItsId3v2Tag_data();
    void fileWithoutId3v1ShowsItsId3v2Tag();
    void id3v2GenreText_data();
    void id3v2GenreText();
    void saveUpdatesOnlyTheSixId3v2Frames_data();
    void saveUpdatesOnlyTheSixId3v2Frames();
    void fileWithBothTagsShowsId3v1AndSavesBoth();
    void id3v2TagThatCannotBeRewrittenIsReported_data();
    void id3v2TagThatCannotBeRewrittenIsReported();

  private:
    QString id3v2Only(const QString& name, int version);

    // dir_ is declared before fixtures_ because members are built in declaration order, and
    // fixtures_ takes dir_'s path.
    QTemporaryDir dir_;
    Mp3Fixtures fixtures_{dir_.path()};
};

// The lame options and the source tone's rate and channels for each row, followed by the header
// values Mp3Info must report.
void Mp3InfoTest::header_data() {
    QTest::addColumn<QStringList>("lameOptions");
    QTest::addColumn<int>("toneRate");
    QTest::addColumn<int>("toneChannels");
    QTest::addColumn<int>("bitRate");
    QTest::addColumn<int>("frequency");
    QTest::addColumn<bool>("stereo");
    QTest::addColumn<bool>("protectedByCrc");
    QTest::addColumn<bool>("copyrighted");
    QTest::addColumn<bool>("original");

    QTest::newRow("stereo") << QStringList{"-b", "128", "-m", "s"} << 44100 << 2 << 128 << 44100
                            << true << false << false << true;
    QTest::newRow("joint stereo, no tag")
        << QStringList{"-b", "160"} << 44100 << 2 << 160 << 44100 << true << false << false << true;
    QTest::newRow("mono") << QStringList{"-b", "64", "-m", "m"} << 44100 << 1 << 64 << 44100
                          << false << false << false << true;
    QTest::newRow("22.05 kHz MPEG-2")
        << QStringList{"-b", "32"} << 22050 << 2 << 32 << 22050 << true << false << false << true;
    QTest::newRow("48 kHz") << QStringList{"-b", "192"} << 48000 << 2 << 192 << 48000 << true
                            << false << false << true;
    QTest::newRow("CRC") << QStringList{"-b", "128", "-p"} << 44100 << 2 << 128 << 44100 << true
                         << true << false << true;
    QTest::newRow("copyright bit") << QStringList{"-b", "96", "-c"} << 44100 << 2 << 96 << 44100
                                   << true << false << true << true;
    QTest::newRow("not original") << QStringList{"-b", "112", "-o"} << 44100 << 2 << 112 << 44100
                                  << true << false << false << false;
    QTest::newRow("ID3v2 tag in front")
        << QStringList{"-b", "128", "--id3v2-only", "--tt", "Front", "--ta", "Front Artist"}
        << 44100 << 2 << 128 << 44100 << true << false << false << true;
}

void Mp3InfoTest::header() {
    QFETCH(QStringList, lameOptions);
    QFETCH(int, toneRate);
    QFETCH(int, toneChannels);
    QFETCH(int, bitRate);
    QFETCH(int, frequency);
    QFETCH(bool, stereo);
    QFETCH(bool, protectedByCrc);
    QFETCH(bool, copyrighted);
    QFETCH(bool, original);
    // The file is named after the data tag, so each row encodes its own file.
    const QString path = fixtures_.mp3(QStringLiteral("%1.mp3").arg(QTest::currentDataTag()),
                                       lameOptions, toneRate, toneChannels);

    Mp3Info info;
    info.openFile(path);
    QCOMPARE(info.bitRate(), bitRate);
    QCOMPARE(info.sampleFrequency(), frequency);
    QCOMPARE(info.layer(), short(3));
    QCOMPARE(info.stereo(), stereo);
    QCOMPARE(info.errorProtected(), protectedByCrc);
    QCOMPARE(info.copyrighted(), copyrighted);
    QCOMPARE(info.original(), original);

    // The same values must agree with mp3info, which reports whole kHz: 22050 / 1000 gives 22 by
    // integer division.
    const OutsideHeader outside = mp3infoHeader(path);
    QCOMPARE(info.bitRate(), outside.kbps);
    QCOMPARE(info.sampleFrequency() / 1000, outside.kHz);
    QCOMPARE(info.layer(), outside.layer);
    QCOMPARE(info.stereo(), outside.stereo);
    QCOMPARE(info.errorProtected(), outside.crc);
    QCOMPARE(info.copyrighted(), outside.copyright);
    QCOMPARE(info.original(), outside.original);
}

// An object with no file, one opened on an untagged file, and one after resetFile must all show an
// empty tag.
void Mp3InfoTest::valuesWithoutFileOrTag() {
    const auto expectEmptyTag = [](const Mp3Info& info) {
        QCOMPARE(info.artist(), QString());
        QCOMPARE(info.album(), QString());
        QCOMPARE(info.title(), QString());
        QCOMPARE(info.comment(), QString());
        QCOMPARE(info.year(), short(0));
        QCOMPARE(info.genre(), Mp3Info::NoGenre);
        QCOMPARE(info.genreName(info.genre()), QString());
    };
    Mp3Info info;
    expectEmptyTag(info);
    QCOMPARE(info.bitRate(), 0);
    QCOMPARE(info.layer(), short(0));
    QVERIFY(!info.stereo());
    // writeTag with nothing open throws with this exact reason rather than doing nothing.
    QCOMPARE(failureOf([&] { info.writeTag(); }),
             QString("No MP3 file is open to write the tag to."));

    const QString untagged = fixtures_.mp3("untagged.mp3");
    info.openFile(untagged);
    expectEmptyTag(info);
    QCOMPARE(info.bitRate(), 128);

    // resetFile clears the header as well as the tag, so the frequency drops back to 0.
    info.resetFile();
    expectEmptyTag(info);
    QCOMPARE(info.sampleFrequency(), 0);
}

void Mp3InfoTest::readsTagWrittenByOutsideTool() {
    const QString path = fixtures_.mp3("outside-written.mp3");
    // id3v2 -1 writes only an ID3v1 tag, with genre 17 and track 5.
    runToolOrThrow("id3v2", {"-1", "-a", "Art X", "-A", "Some Album", "-t", "A Title", "-y", "1999",
                             "-g", "17", "-c", "Nice one", "-T", "5", path});
    Mp3Info info;
    info.openFile(path);
    QCOMPARE(info.artist(), QString("Art X"));
    QCOMPARE(info.album(), QString("Some Album"));
    QCOMPARE(info.title(), QString("A Title"));
    QCOMPARE(info.year(), short(1999));
    QCOMPARE(info.comment(), QString("Nice one"));
    QCOMPARE(info.genre(), short(17));
    QCOMPARE(info.genreName(info.genre()), QString("Rock"));
}

void Mp3InfoTest::writtenTagIsReadByOutsideTools() {
    // The fixture has an ID3v1 tag with track 7; the track is not set through Mp3Info, yet it must
    // survive the save.
    const QString path =
        fixtures_.mp3("editor-written.mp3", {"--id3v1-only", "--ta", "Old Artist", "--tn", "7"});
    Mp3Info info;
    info.openFile(path);
    info.setArtist("New Artist");
    info.setAlbum("New Album");
    info.setTitle("New Title");
    info.setYear("2001");
    info.setComment("Fine comment");
    info.setGenre(short(13));
    info.writeTag();

    // Genre 13 comes back as "Pop" and the track as 7 in mp3info's fields.
    QCOMPARE(runToolOrThrow("mp3info", {"-p", "%a|%l|%t|%y|%c|%g|%n", path}),
             QByteArray("New Artist|New Album|New Title|2001|Fine comment|Pop|7"));
    // The same values, checked in id3v2's listing with any whitespace between fields.
    const QString listed = QString::fromLatin1(runToolOrThrow("id3v2", {"-l", path}));
    QVERIFY2(listed.contains(QRegularExpression("Title\\s*: New Title\\s+Artist: New Artist")),
             qPrintable(listed));
    QVERIFY(listed.contains(
        QRegularExpression("Album\\s*: New Album\\s+Year: 2001, Genre: Pop \\(13\\)")));
    QVERIFY(listed.contains(QRegularExpression("Comment: Fine comment\\s+Track: 7")));
}

void Mp3InfoTest::saveChangesNoByteOutsideTheTag_data() {
    QTest::addColumn<QStringList>("lameOptions");
    QTest::addColumn<bool>("apeTag");
    QTest::addColumn<QString>("artist"); // the ID3v1 artist before and after

    // Rows with and without an ID3v1 tag, and with and without an APE tag; the artist column is
    // what the ID3v1 tag holds before and after the save.
    QTest::newRow("no tag") << QStringList{} << false << "";
    QTest::newRow("ID3v1 tag") << QStringList{"--id3v1-only", "--ta", "V1 Artist"} << false
                               << "V1 Artist";
    QTest::newRow("APE tag") << QStringList{} << true << "";
    QTest::newRow("APE and ID3v1 tags")
        << QStringList{"--id3v1-only", "--ta", "V1 Artist"} << true << "V1 Artist";
}

// A file without an ID3v2 tag gets none: only the last 128 bytes may change,
// the audio and an APE tag stay byte for byte, and nothing of the APE tag
// leaks into the ID3v1 tag.
void Mp3InfoTest::saveChangesNoByteOutsideTheTag() {
    QFETCH(QStringList, lameOptions);
    QFETCH(bool, apeTag);
    QFETCH(QString, artist);
    const QString path =
        fixtures_.mp3(QStringLiteral("kept %1.mp3").arg(QTest::currentDataTag()), lameOptions);
    if (apeTag)
        addApeTag(path, "APE Title");
    const QByteArray before = fileBytes(path);

    Mp3Info info;
    info.openFile(path);
    info.setTitle("Saved Title");
    info.writeTag();

    const QByteArray after = fileBytes(path);
    // Everything but the ID3v1 tag is byte for byte the same, and exactly one 128-byte tag ends
    // the file. E.g. N bytes with no tag become N + 128; N + 128 with a tag stay N + 128.
    QCOMPARE(sha256(withoutId3v1(after)), sha256(withoutId3v1(before)));
    QCOMPARE(after.size(), withoutId3v1(before).size() + 128);
    Mp3Info reread;
    reread.openFile(path);
    QCOMPARE(reread.title(), QString("Saved Title"));
    // The artist is the one the ID3v1 tag already had, and an empty album shows nothing was taken
    // over from the APE tag.
    QCOMPARE(reread.artist(), artist);
    QCOMPARE(reread.album(), QString());
}

// The same long and non-Latin-1 texts are saved into a file with a track number and into one
// without.
void Mp3InfoTest::textIsFittedIntoTheTag() {
    const QString tracked = fixtures_.mp3("fitted.mp3", {"--id3v1-only", "--tn", "3"});
    const QString untracked = fixtures_.mp3("fitted-untracked.mp3");
    for (const QString& path : {tracked, untracked}) {
        Mp3Info info;
        info.openFile(path);
        info.setArtist(QStringLiteral("Motörhead 東京🎸"));
        info.setTitle(QString(40, 'x'));
        info.setComment(QString(31, 'c'));
        info.writeTag();
    }

    Mp3Info reread;
    reread.openFile(tracked);
    // ID3v1 text is Latin-1: "ö" stays, and each of the two CJK characters and the emoji becomes
    // one "?". The emoji's surrogate pair gives one "?", not two.
    QCOMPARE(reread.artist(), QStringLiteral("Motörhead ???"));
    // The 30-byte ID3v1 field cuts the 40-character title to 30.
    QCOMPARE(reread.title(), QString(30, 'x'));
    // With a track number the comment is cut to 28 characters instead of 30, and mp3info still
    // reads the track as 3.
    QCOMPARE(reread.comment(), QString(28, 'c')); // the track number takes the last two bytes
    QCOMPARE(runToolOrThrow("mp3info", {"-p", "%n", tracked}), QByteArray("3"));
    reread.openFile(untracked);
    // Without a track the comment keeps all 30 bytes, and mp3info reports an empty track.
    QCOMPARE(reread.comment(), QString(30, 'c'));
    QCOMPARE(runToolOrThrow("mp3info", {"-p", "%c|%n", untracked}),
             QString(30, 'c').toLatin1() + "|");
}

// Two editors on one file: the second save must find the tag the first one
// added, not append another.
void Mp3InfoTest::everyWriteReadsTheFileAfresh() {
    const QString path = fixtures_.mp3("shared.mp3");
    const qint64 size = QFileInfo(path).size();
    Mp3Info first;
    Mp3Info second;
    first.openFile(path);
    // Both objects read the file before either writes, so the first one's view still shows no tag
    // when it saves.
    second.openFile(path);
    second.setTitle("Second");
    second.writeTag();
    first.setTitle("First");
    first.writeTag();

    // The file grew by a single 128-byte tag: the first save replaced the second's tag instead of
    // appending another.
    QCOMPARE(QFileInfo(path).size(), size + 128);
    Mp3Info reread;
    reread.openFile(path);
    QCOMPARE(reread.title(), QString("First"));
}

void Mp3InfoTest::refusesWhatIsNotAnMp3_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");

    // The reason column is a part of the message each path must produce; an empty path must give
    // the whole message shown.
    QTest::newRow("empty file") << fixtures_.file("empty.mp3", {}) << "is not an MP3 file";
    QTest::newRow("text file named .mp3")
        << fixtures_.file("text.mp3", "These are words, not audio.\r\n") << "is not an MP3 file";
    QTest::newRow("WAV file") << fixtures_.tone() << "is not an MP3 file";
    QTest::newRow("missing file") << fixtures_.path("missing.mp3") << "no such file";
    QTest::newRow("missing folder") << fixtures_.path("nowhere/song.mp3") << "no such file";
    QDir(dir_.path()).mkdir("folder.mp3");
    QTest::newRow("folder") << fixtures_.path("folder.mp3") << "it is a folder";
    const QString pipe = fixtures_.path("pipe.mp3"); // opening it would wait for a writer
    // A failed QVERIFY here fails the data function, so no rows run without the pipe.
    QVERIFY(mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
    QTest::newRow("named pipe") << pipe << "it is a named pipe";
    QTest::newRow("empty path") << QString() << "No MP3 file was named.";
}

void Mp3InfoTest::refusesWhatIsNotAnMp3() {
    QFETCH(QString, path);
    QFETCH(QString, reason);
    // Only regular files are snapshotted; after the refused open and write their bytes must be
    // unchanged.
    const bool regularFile = QFileInfo(path).isFile();
    const QByteArray before = regularFile ? fileBytes(path) : QByteArray();
    Mp3Info info;
    // A valid tagged file is opened first, so the failed open must also clear its artist and
    // header.
    info.openFile(fixtures_.mp3("before-refused.mp3", {"--id3v1-only", "--ta", "Earlier"}));

    const QString failure = failureOf([&] { info.openFile(path); });
    QVERIFY2(failure.contains(reason), qPrintable(failure));
    // The message must name the path it refers to.
    QVERIFY(failure.contains(path));
    QCOMPARE(info.artist(), QString()); // nothing left over from the earlier file
    QCOMPARE(info.layer(), short(0));

    info.setArtist("Never Written");
    // Once an open has failed, writeTag must fail too rather than write to the earlier file.
    QVERIFY(!failureOf([&] { info.writeTag(); }).isNull());
    if (regularFile)
        QCOMPARE(fileBytes(path), before);
}

void Mp3InfoTest::writeTagReportsAnUnwritableFile_data() {
    QTest::addColumn<Spoil>("spoil");
    QTest::newRow("directory in its place") << Spoil::DirectoryInItsPlace;
    QTest::newRow("folder removed") << Spoil::FolderRemoved;
    QTest::newRow("disk full") << Spoil::DiskFull;
    QTest::newRow("no longer an MP3") << Spoil::NoLongerAnMp3;
}

void Mp3InfoTest::writeTagReportsAnUnwritableFile() {
    QFETCH(Spoil, spoil);
    // Each row works in its own folder named after the data tag, so spoiling one row's file or
    // folder leaves the others alone.
    const QString folder = QTest::currentDataTag();
    QDir(dir_.path()).mkdir(folder);
    const QString path = fixtures_.mp3(folder + "/song.mp3");
    Mp3Info info;
    info.openFile(path);
    info.setArtist("Never Written");

    QString failure;
    switch (spoil) {
    case Spoil::DirectoryInItsPlace:
        // The path still exists, but as a directory.
        QVERIFY(QFile::remove(path) && QDir().mkdir(path));
        failure = failureOf([&] { info.writeTag(); });
        break;
    case Spoil::FolderRemoved:
        QVERIFY(QDir(fixtures_.path(folder)).removeRecursively());
        failure = failureOf([&] { info.writeTag(); });
        break;
    case Spoil::DiskFull: {
        // The file may not grow past its present size, so a save that needs to grow it runs into
        // the limit, which is lifted again when limit leaves scope.
        const FileSizeLimit limit(static_cast<rlim_t>(QFileInfo(path).size()));
        failure = failureOf([&] { info.writeTag(); });
        break;
    }
    case Spoil::NoLongerAnMp3:
        // The file is replaced by plain text after the open, and the failed save must leave that
        // text exactly as it was.
        fixtures_.file(folder + "/song.mp3", "Plain text now.\n");
        failure = failureOf([&] { info.writeTag(); });
        QCOMPARE(fileBytes(path), QByteArray("Plain text now.\n"));
        break;
    }
    QVERIFY2(failure.contains(path), qPrintable(failure));
    // In some rows the path is no longer a regular file, so its bytes are checked only when it is
    // one.
    if (QFileInfo(path).isFile())
        QVERIFY(!fileBytes(path).contains("Never Written"));
}

void Mp3InfoTest::yearText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("year"); // -1: refused, the year stays 1234

    QTest::newRow("year") << "1999" << 1999;
    QTest::newRow("zero") << "0" << 0;
    QTest::newRow("largest") << "9999" << 9999;
    // A leading zero is accepted and dropped: "0815" gives 815.
    QTest::newRow("leading zero") << "0815" << 815;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("letters") << "abcd" << -1;
    QTest::newRow("digit and letter") << "19a9" << -1;
    QTest::newRow("too large") << "10000" << -1;
    // Far past any integer, so it must be refused rather than wrap around.
    QTest::newRow("far too large") << "99999999999999999999" << -1;
    QTest::newRow("negative") << "-1" << -1;
    QTest::newRow("blank around") << " 1999" << -1;
    // Only ASCII digits count as a year.
    QTest::newRow("other script digits") << QStringLiteral("١٩٩٩") << -1;
}

void Mp3InfoTest::yearText() {
    QFETCH(QString, text);
    QFETCH(int, year);
    Mp3Info info;
    // Starting from 1234 makes it visible that a refused text leaves the year unchanged.
    info.setYear("1234");
    const QString failure = failureOf([&] { info.setYear(text); });
    // A failure happens exactly in the rows that expect no year.
    QCOMPARE(failure.isNull(), year >= 0);
    QCOMPARE(info.year(), short(year >= 0 ? year : 1234));
}

void Mp3InfoTest::genreNumbers() {
    Mp3Info info;
    // 0 to 255 are accepted, given as a number or as decimal text.
    info.setGenre(short(0));
    QCOMPARE(info.genre(), short(0));
    info.setGenre(QString("69"));
    QCOMPARE(info.genre(), short(69));
    info.setGenre(short(255));
    QCOMPARE(info.genre(), short(255));
    // Empty text, letters, 256, -1 and an inner blank are refused, and the genre keeps its last
    // accepted value, 255.
    for (const QString& refused : QStringList{"", "x", "256", "-1", "1 7"})
        QVERIFY2(!failureOf([&] { info.setGenre(refused); }).isNull(), qPrintable(refused));
    QVERIFY(!failureOf([&] { info.setGenre(short(256)); }).isNull());
    QVERIFY(!failureOf([&] { info.setGenre(short(-1)); }).isNull());
    QCOMPARE(info.genre(), short(255));
}

// The search for the first frame stops 1 MiB after an ID3v2 tag, however
// large the tag: a big file that is not an MP3 is never read through.
void Mp3InfoTest::firstFrameIsSoughtOnlyNearTheStart_data() {
    QTest::addColumn<QByteArray>("before"); // the bytes put in front of the audio
    QTest::addColumn<bool>("accepted");
    constexpr int MiB = 1 << 20;
    // A tag holding a single title frame; the leading zero byte is the ID3v2 text-encoding byte.
    const QByteArray smallTag = id3v23Tag(id3v23Frame("TIT2", QByteArray("\0Front", 6)));
    const QByteArray picture =
        id3v23Frame("APIC", QByteArray("\0image/png\0\3\0", 13) + QByteArray(3 * MiB, 'p'));
    // With no tag, the window starts at the beginning of the file, so 2 MiB of zeros hide the
    // first frame.
    QTest::newRow("frame after 2 MiB of zeros") << QByteArray(2 * MiB, '\0') << false;
    QTest::newRow("frame 2 MiB after an ID3v2 tag")
        << smallTag + QByteArray(2 * MiB, '\0') << false;
    QTest::newRow("frame after a 3 MiB ID3v2 tag") << id3v23Tag(picture) << true;
    // The first frame starts 4096 bytes before the window ends.
    QTest::newRow("frame just within 1 MiB after an ID3v2 tag")
        << smallTag + QByteArray(MiB - 4096, '\0') << true;
}

void Mp3InfoTest::firstFrameIsSoughtOnlyNearTheStart() {
    QFETCH(QByteArray, before);
    QFETCH(bool, accepted);
    const QString name = QTest::currentDataTag() + QStringLiteral(".mp3");
    // The bytes under test are put in front of a plain encoded file.
    const QString path = fixtures_.file(name, before + fileBytes(fixtures_.mp3("plain.mp3")));
    Mp3Info info;
    const QString failure = failureOf([&] { info.openFile(path); });
    if (accepted) {
        QCOMPARE(failure, QString());
        QCOMPARE(info.bitRate(), 128);
        QCOMPARE(info.sampleFrequency(), 44100);
    } else {
        QVERIFY2(failure.contains("is not an MP3 file"), qPrintable(failure));
    }
}

void Mp3InfoTest::vbrFileShowsItsAverageBitRate_data() {
    QTest::addColumn<QStringList>("lameOptions");
    QTest::addColumn<bool>("vbriHeader"); // in place of LAME's own Xing header
    QTest::newRow("-V0") << QStringList{"-V0"} << false;
    QTest::newRow("-V5") << QStringList{"-V5"} << false;
    QTest::newRow("-V9") << QStringList{"-V9"} << false;
    QTest::newRow("VBRI header") << QStringList{"-V5", "-t"} << true;
    QTest::newRow("CBR with an Info header") << QStringList{"-b", "160"} << false;
}

// Against mp3info's average over every frame (-F: its quick scan samples a
// few frames and may take a VBR file for a CBR one).
void Mp3InfoTest::vbrFileShowsItsAverageBitRate() {
    QFETCH(QStringList, lameOptions);
    QFETCH(bool, vbriHeader);
    // Pink noise is made only once per temporary directory and reused by every row; noise keeps
    // VBR encoding from giving every frame the same bit rate.
    const QString noise = fixtures_.path("noise.wav");
    if (!QFile::exists(noise))
        runToolOrThrow(
            "sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", noise, "synth", "10", "pinknoise"});
    const QString path = fixtures_.path(QTest::currentDataTag() + QStringLiteral(".mp3"));
    runToolOrThrow("lame", QStringList{"--quiet"} + lameOptions + QStringList{noise, path});
    if (vbriHeader) {
        // A 128 kbit/s frame of the same stream with a VBRI header at its
        // 36th byte, counting the frames and bytes of the whole file.
        const QByteArray audio = fileBytes(path);
        // mp3info's count plus one for the frame put in front.
        const quint32 frames = runToolOrThrow("mp3info", {"-F", "-p", "%u", path}).toUInt() + 1;
        // 4 + 413 = 417 bytes, the length of an unpadded 128 kbit/s layer III frame at 44.1 kHz
        // (144 × 128000 / 44100 ≈ 417.96, truncated).
        QByteArray frame = QByteArray("\xFF\xFB\x90\x64", 4) + QByteArray(413, '\0');
        frame.replace(36, 4, "VBRI");
        qToBigEndian(quint16(1), frame.data() + 40);
        // The byte count covers the new frame plus the whole file after it.
        qToBigEndian(quint32(frame.size() + audio.size()), frame.data() + 46);
        qToBigEndian(frames, frame.data() + 50);
        // Writes to the same path, so the file opened below is the one with the VBRI frame in
        // front.
        fixtures_.file(QTest::currentDataTag() + QStringLiteral(".mp3"), frame + audio);
    }
    Mp3Info info;
    info.openFile(path);
    const double average =
        runToolOrThrow("mp3info", {"-F", "-r", "a", "-p", "%r", path}).toDouble();
    // Within 1 kbit/s of mp3info's average over every frame.
    QVERIFY2(qAbs(info.bitRate() - average) <= 1.0,
             qPrintable(QStringLiteral("%1 against %2").arg(info.bitRate()).arg(average)));
    // The CBR row must show exactly its encoded rate, whatever the Info header says.
    if (lameOptions.first() == "-b")
        QCOMPARE(info.bitRate(), 160);
}

// An MP3 with only an ID3v2 tag, as rippers write them: text frames, a
// picture, lyrics, a track number and a replay-gain value, in ID3v2.3 (from
// LAME and id3v2) or in ID3v2.4 (the same, converted by TagLib).
QString Mp3InfoTest::id3v2Only(const QString& name, int version) {
    // A PNG signature followed by 600 filler bytes, used as the cover picture.
    const QString picture =
        fixtures_.file("cover.png", "\x89PNG\r\n\x1a\n" + QByteArray(600, '\x7f'));
    const QString path = fixtures_.mp3(
        name, {"--id3v2-only", "--ta", "V2 Artist", "--tl", "V2 Album", "--tt", "V2 Title", "--ty",
               "1999", "--tc", "V2 Comment", "--tg", "Pop", "--tn", "3/12", "--ti", picture, "--tv",
               "TXXX=replaygain_track_gain=-6.10 dB"});
    // The lyrics frame is added by id3v2 after encoding.
    runToolOrThrow("id3v2", {"-2", "--USLT", "la la la", path});
    if (version == 4)
        convertToId3v24(path);
    return path;
}

void Mp3InfoTest::fileWithoutId3v1ShowsItsId3v2Tag_data() {
    QTest::addColumn<int>("version");
    QTest::newRow("ID3v2.3") << 3;
    QTest::newRow("ID3v2.4") << 4;
}

// Saving what was shown changes no byte of the ID3v2 tag and adds an ID3v1 tag.
void Mp3InfoTest::fileWithoutId3v1ShowsItsId3v2Tag() {
    QFETCH(int, version);
    const QString path = id3v2Only(QStringLiteral("shown%1.mp3").arg(version), version);
    const QByteArray before = fileBytes(path);
    // Byte 3 of the ID3v2 header is its major version, so this confirms the fixture really is
    // ID3v2.3 or ID3v2.4.
    QCOMPARE(before[3], char(version));
    Mp3Info info;
    info.openFile(path);
    QCOMPARE(QStringList({info.artist(), info.album(), info.title(), QString::number(info.year()),
                          info.comment(), info.genreName(info.genre())}),
             QStringList({"V2 Artist", "V2 Album", "V2 Title", "1999", "V2 Comment", "Pop"}));
    // The text "Pop" is turned into table number 13.
    QCOMPARE(info.genre(), short(13));

    info.writeTag();
    const QByteArray after = fileBytes(path);
    // The ID3v2 tag and the audio are unchanged byte for byte; the save only appended an ID3v1
    // tag.
    QCOMPARE(withoutId3v1(after), before);
    QCOMPARE(runToolOrThrow("mp3info", {"-p", "%a|%l|%t|%y|%c|%g", path}),
             QByteArray("V2 Artist|V2 Album|V2 Title|1999|V2 Comment|Pop"));

    // The next file opened shows none of this one's tags.
    info.openFile(fixtures_.mp3("untagged.mp3"));
    // Opening another file clears both tags and the ID3v2 version from the object.
    QVERIFY(!info.id3v1Tag());
    QVERIFY(!info.id3v2Tag());
    QCOMPARE(info.id3v2Version(), 0);
}

void Mp3InfoTest::id3v2GenreText_data() {
    QTest::addColumn<QString>("tcon");
    QTest::addColumn<int>("genre");
    QTest::addColumn<QString>("shown");
    // The genre frame's text forms that are tried: a number in brackets, a bare number, a table
    // name, a second name, and names the table does not hold.
    QTest::newRow("number in brackets") << "(13)" << 13 << "Pop";
    QTest::newRow("number") << "17" << 17 << "Rock";
    QTest::newRow("table name") << "Show Tunes" << 69 << "Show Tunes";
    QTest::newRow("second name") << "Caberet" << 65 << "Cabaret";
    // 255 marks a genre with no table number; the name is then shown from the frame's own text.
    QTest::newRow("standard name the table spells otherwise") << "Ambient" << 255 << "Ambient";
    QTest::newRow("name outside every list") << "Synthwave" << 255 << "Synthwave";
}

// A genre name the table does not know is shown as it is and survives a save.
void Mp3InfoTest::id3v2GenreText() {
    QFETCH(QString, tcon);
    QFETCH(int, genre);
    QFETCH(QString, shown);
    const QString path = fixtures_.mp3(QStringLiteral("genre %1.mp3").arg(QTest::currentDataTag()),
                                       {"--id3v2-only", "--ta", "Someone"});
    runToolOrThrow("id3v2", {"-2", "--TCON", tcon, path});
    Mp3Info info;
    info.openFile(path);
    QCOMPARE(info.genre(), short(genre));
    QCOMPARE(info.genreName(info.genre()), shown);

    info.setArtist("Someone Else");
    info.writeTag();
    // A save leaves exactly one genre frame, whatever form it started in.
    QCOMPARE(id3v2Frames(fileBytes(path)).values("TCON").size(), 1);
    const QString listed = QString::fromLatin1(runToolOrThrow("id3v2", {"-l", path}));
    QVERIFY2(listed.contains("TPE1 (Lead performer(s)/Soloist(s)): Someone Else"),
             qPrintable(listed));
    // A name with no table number is written back as the same text.
    if (genre == 255)
        QVERIFY2(listed.contains("(Content type): " + tcon), qPrintable(listed));
}

void Mp3InfoTest::saveUpdatesOnlyTheSixId3v2Frames_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("comment");
    QTest::newRow("ID3v2.3") << 3 << "New comment";
    QTest::newRow("ID3v2.4") << 4 << "New comment";
    // Too long for the room the tag has: the audio moves back.
    QTest::newRow("ID3v2.3, tag grows") << 3 << QString(3000, 'c');
    QTest::newRow("ID3v2.4, tag grows") << 4 << QString(3000, 'c');
}

void Mp3InfoTest::saveUpdatesOnlyTheSixId3v2Frames() {
    QFETCH(int, version);
    QFETCH(QString, comment);
    const QString path =
        id3v2Only(QStringLiteral("saved %1.mp3").arg(QTest::currentDataTag()), version);
    const QByteArray before = fileBytes(path);
    Mp3Info info;
    info.openFile(path);
    info.setArtist("New Artist");
    info.setAlbum("New Album");
    info.setTitle(QStringLiteral("Кино"));
    info.setYear("2004");
    info.setComment(comment);
    info.setGenre(short(17));
    QCOMPARE(info.writeTag(), QList<Mp3Info::TextField>{Mp3Info::TextField::Title});

    const QByteArray after = fileBytes(path);
    QCOMPARE(after[3], char(version));
    // The audio is unchanged even in the rows where the grown tag pushes it back.
    QCOMPARE(audioOf(after), audioOf(before));
    QCOMPARE(tagLibId3v2(path), QStringList({"New Artist", "New Album", QStringLiteral("Кино"),
                                             "2004", comment, "Rock"}));
    const auto framesBefore = id3v2Frames(before);
    const auto framesAfter = id3v2Frames(after);
    // Frames outside the edited values stay byte for byte the same.
    for (const char* id : {"APIC", "USLT", "TRCK", "TXXX", "TSSE", "TLEN"})
        QCOMPARE(framesAfter.values(id), framesBefore.values(id));
    // Each edited value is held in exactly one frame, and the total frame count shows that none
    // was added or dropped.
    for (const char* id : {"TPE1", "TALB", "TIT2", "COMM", "TCON"})
        QCOMPARE(framesAfter.values(id).size(), 1);
    QCOMPARE(framesAfter.size(), framesBefore.size());
    QCOMPARE(runToolOrThrow("mp3info", {"-p", "%a|%t|%y|%g", path}),
             QByteArray("New Artist|????|2004|Rock"));
    if (version == 3) { // id3v2 reads ID3v2.3 only
        const QString listed = QString::fromLatin1(runToolOrThrow("id3v2", {"-l", path}));
        for (const QString& line : QStringList{
                 "TPE1 (Lead performer(s)/Soloist(s)): New Artist",
                 "TALB (Album/Movie/Show title): New Album", "TYER (Year): 2004",
                 "COMM (Comments): ()[eng]: " + comment.left(40), "TCON (Content type): Rock (17)",
                 "USLT (Unsynchronized lyric/text transcription): ()[]: la la la"})
            QVERIFY2(listed.contains(line), qPrintable(line + " not in\n" + listed));
    }
}

// Both tags: the ID3v1 tag is shown; a save writes all of it, and in the
// ID3v2 tag only the values edited since the file was read or last saved: one
// that the ID3v1 tag holds otherwise, cut short or not at all, stays whole.
void Mp3InfoTest::fileWithBothTagsShowsId3v1AndSavesBoth() {
    // The title is longer than the 30 bytes of the ID3v1 field, so the two tags hold it
    // differently.
    const QString longTitle = "A Title Far Too Long For An ID3v1 Tag To Hold";
    const QString path = fixtures_.mp3(
        "both.mp3", {"--add-id3v2", "--ta", "Artist", "--tt", longTitle, "--tl", "Album"});
    // The ID3v2 artist is made to differ from the ID3v1 artist.
    runToolOrThrow("id3v2", {"-2", "-a", "Other V2 Artist", path});
    {
        // A Cyrillic comment in the ID3v2.3 tag, which the ID3v1 tag cannot hold.
        TagLib::MPEG::File file(QFile::encodeName(path).constData());
        file.ID3v2Tag()->setComment(TagLib::String(L"Кино"));
        QVERIFY(file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v3,
                          TagLib::File::DoNotDuplicate));
    }
    Mp3Info info;
    info.openFile(path);
    QCOMPARE(info.artist(), QString("Artist"));
    // The ID3v1 tag is shown; the first 30 characters are "A Title Far Too Long For An ID", with
    // no blank left for trimmed to remove.
    QCOMPARE(info.title(), longTitle.left(30).trimmed());

    info.setAlbum("New Album");
    info.writeTag();
    QCOMPARE(runToolOrThrow("mp3info", {"-p", "%a|%l", path}), QByteArray("Artist|New Album"));
    const QStringList v2 = tagLibId3v2(path);
    // Values not edited stay whole in the ID3v2 tag even though the ID3v1 tag holds them
    // otherwise: the other artist, the full title and the Cyrillic comment.
    QCOMPARE(v2[0], QString("Other V2 Artist"));
    QCOMPARE(v2[1], QString("New Album"));
    QCOMPARE(v2[2], longTitle);
    QCOMPARE(v2[4], QStringLiteral("Кино"));

    // After the first save the ID3v2 album is "New Album", so setting it back to "Album" counts as
    // an edit and must be written.
    info.setAlbum("Album"); // back to the value first read
    info.writeTag();
    QCOMPARE(tagLibId3v2(path)[1], QString("Album"));
}

void Mp3InfoTest::id3v2TagThatCannotBeRewrittenIsReported_data() {
    QTest::addColumn<QByteArray>("tag");
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<QString>("reason");
    const QByteArray title = id3v23Frame("TIT2", QByteArray("\0Old", 4));
    // The header flag byte 0x80 marks the tag as unsynchronised.
    QTest::newRow("unsynchronised") << id3v23Tag(title, '\x80') << "Old"
                                    << "unsynchronised";
    QTest::newRow("bytes after the frames that are no frame")
        << id3v23Tag(title + QByteArray("\0\0\0\0not padding", 15)) << "Old"
        << "part of it cannot be read";
    // A hand-built tag of the version named in the row, holding only a title frame.
    QTest::newRow("ID3v2.2") << QByteArray("ID3\2\0\0\0\0\0\x0ATT2\0\0\4\0Old", 20) << "Old"
                             << "ID3v2.2";
}

// A tag in a form that is only read is left as it is, and the save says so
// after writing the ID3v1 tag: a rewrite could lose what was not understood.
void Mp3InfoTest::id3v2TagThatCannotBeRewrittenIsReported() {
    QFETCH(QByteArray, tag);
    QFETCH(QString, shownTitle);
    QFETCH(QString, reason);
    const QString path = fixtures_.file(QTest::currentDataTag() + QStringLiteral(".mp3"),
                                        tag + fileBytes(fixtures_.mp3("plain.mp3")));
    Mp3Info info;
    info.openFile(path);
    QCOMPARE(info.title(), shownTitle);
    info.setTitle("New");
    const QString failure = failureOf([&] { info.writeTag(); });
    // The message names both the path and the reason the tag was not rewritten.
    QVERIFY2(failure.contains(path) && failure.contains(reason), qPrintable(failure));
    // The ID3v2 tag is left exactly as it was.
    QVERIFY(fileBytes(path).startsWith(tag));
    // The ID3v1 tag was still written before the failure was reported.
    QCOMPARE(runToolOrThrow("mp3info", {"-p", "%t", path}), QByteArray("New"));
}

QTEST_GUILESS_MAIN(Mp3InfoTest)
#include "Mp3InfoTest.moc"
