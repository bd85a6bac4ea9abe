#include "core/ComponentError.h"
#include "core/audio/Mpg123Decoder.h"
#include "core/tags/Genres.h"
#include "core/tags/Mp3Info.h"
#include "support/Mp3Fixtures.h"
#include "support/OutsideReaders.h"
#include "support/Tools.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <taglib/apetag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/mpegfile.h>

// Files of the shapes that real-world collections hold (older taggers,
// encoders' information frames, junk before the audio, cut downloads, free
// format), each read by the loader and the decoder and checked against
// mutagen and mpg123.

namespace {

QString failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ComponentError& error) {
        return error.reason();
    }
    return {};
}

// Where each frame of a CBR MPEG-1 Layer III stream at 44.1 kHz starts.
QList<qsizetype> frameStarts(const QByteArray& bytes) {
    static constexpr int Kbps[] = {0,   32,  40,  48,  56,  64,  80, 96,
                                   112, 128, 160, 192, 224, 256, 320};
    QList<qsizetype> starts;
    for (qsizetype at = 0; at + 4 <= bytes.size() && uchar(bytes[at]) == 0xFF;) {
        starts.append(at);
        const uchar rate = uchar(bytes[at + 2]);
        at += 144 * Kbps[rate >> 4] * 1000 / 44100 + ((rate >> 1) & 1);
    }
    return starts;
}

// An ID3v2.2 tag as older encoders and music stores wrote it: three-letter
// frames with three-byte sizes.
QByteArray id3v22Tag() {
    const auto frame = [](const char* id, const QByteArray& data) {
        const char size[] = {char(data.size() >> 16), char(data.size() >> 8), char(data.size())};
        return QByteArray(id) + QByteArray(size, 3) + data;
    };
    const QString artist = QStringLiteral("Кино");
    const QByteArray utf16(reinterpret_cast<const char*>(artist.utf16()), artist.size() * 2);
    const QByteArray frames = frame("TT2", QByteArray("\0Old Store Title", 16)) +
                              frame("TP1", QByteArray("\1\xFF\xFE", 3) + utf16) +
                              frame("TAL", QByteArray("\0Album of 2.2", 13)) +
                              frame("TYE", QByteArray("\0"
                                                      "1997",
                                                      5)) +
                              frame("TCO", QByteArray("\0(17)", 5)) +
                              frame("COM", QByteArray("\0eng\0Ripped long ago", 20)) +
                              QByteArray(64, '\0');
    const char size[] = {0, 0, char(frames.size() >> 7), char(frames.size() & 0x7F)};
    return QByteArray("ID3\2\0\0", 6) + QByteArray(size, 4) + frames;
}

QByteArray id3v1Tag(const QByteArray& title, const QByteArray& artist) {
    return "TAG" + title.leftJustified(30, '\0') + artist.leftJustified(30, '\0') +
           QByteArray(30, '\0') + "2001" + QByteArray(30, '\0') + char(17);
}

// Two frames of another stream (MPEG-2, 22.05 kHz, mono) that libmpg123 alone
// would take for the start of the audio.
QByteArray junk() {
    return (QByteArray("\xFF\xF3\x40\xC4", 4) + QByteArray(100, '\0')).repeated(2);
}

// `path` with an APE tag after its audio, holding a picture larger than the
// 1 KiB in which libmpg123 looks for the next frame.
QByteArray withApeTag(const QString& path) {
    TagLib::MPEG::File file(QFile::encodeName(path).constData(),
                            TagLib::ID3v2::FrameFactory::instance(), false);
    file.APETag(true)->setItem(
        "Cover Art (Front)",
        TagLib::APE::Item("Cover Art (Front)", TagLib::ByteVector(3000, 'c'), true));
    if (!file.save(TagLib::MPEG::File::APE, TagLib::File::StripNone, TagLib::ID3v2::v4,
                   TagLib::File::DoNotDuplicate))
        throw std::runtime_error("cannot add an APE tag");
    return fileBytes(path);
}

qsizetype id3v2Size(const QByteArray& file) {
    const auto* p = reinterpret_cast<const uchar*>(file.constData());
    return 10 + (p[6] << 21 | p[7] << 14 | p[8] << 7 | p[9]);
}

struct Decoded {
    QString failure;
    QByteArray samples;
    QString note;
};

// The source decoded by our decoder into `target`.
// The samples of a WAV file: its "data" chunk, after whatever chunks come
// first (the tags' LIST/INFO).
QByteArray wavSamples(const QByteArray& wav) {
    for (qsizetype at = 12; at + 8 <= wav.size();) {
        const auto size =
            static_cast<qsizetype>(qFromLittleEndian<quint32>(wav.constData() + at + 4));
        if (wav.sliced(at, 4) == "data")
            return wav.sliced(at + 8, std::min(size, wav.size() - at - 8));
        at += 8 + size + (size & 1);
    }
    throw std::runtime_error("no data chunk");
}

Decoded decode(const QString& source, const QString& target) {
    Mpg123Decoder decoder;
    Decoded result;
    bool complete = false;
    QObject::connect(&decoder, &Mp3Play::decodeProgress,
                     [&](int position) { complete = position == decoder.progressTotal(); });
    QObject::connect(&decoder, &Mp3Play::failed,
                     [&](const QString& reason) { result.failure = reason; });
    decoder.setFiles(source, target);
    decoder.startDecoding();
    if (!QTest::qWaitFor([&] { return complete || !result.failure.isNull(); }, 60000))
        result.failure = QStringLiteral("no end within a minute");
    if (complete) {
        result.samples = wavSamples(fileBytes(target));
        result.note = decoder.completionNote();
    }
    return result;
}

} // namespace

class RealWorldFilesTest : public QObject {
    Q_OBJECT

  private slots:
    void loaderAndDecoderAgreeWithOutsideReaders_data();
    void loaderAndDecoderAgreeWithOutsideReaders();

  private:
    QTemporaryDir dir_;
    Mp3Fixtures make_{dir_.path()};
};

void RealWorldFilesTest::loaderAndDecoderAgreeWithOutsideReaders_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reference"); // what the outside readers read
    QTest::addColumn<bool>("damagedEnd");
    const auto row = [&](const char* name, const QByteArray& bytes, const QString& reference = {},
                         bool damagedEnd = false) {
        const QString path = make_.file(name + QStringLiteral(".mp3"), bytes);
        QTest::newRow(name) << path << (reference.isEmpty() ? path : reference) << damagedEnd;
    };
    const QString cbr = make_.mp3("cbr.mp3", {"-b", "128"});
    const QByteArray stream = fileBytes(cbr);
    const QList<qsizetype> frames = frameStarts(stream);

    const QString genre = make_.mp3("genre.mp3", {"--id3v2-only", "--ta", "Someone"});
    runToolOrThrow("id3v2", {"-2", "--TCON", "soundtrack", genre});
    row("ID3v2 genre name in another case", fileBytes(genre));
    row("ID3v2.2 tag", id3v22Tag() + stream);
    row("short VBR file", fileBytes(make_.mp3("vbr.mp3", {"-V5"})));
    QByteArray notOriginal = stream;
    notOriginal[3] = char(notOriginal[3] & ~0x04); // the information frame's header
    row("information frame marked not original", notOriginal);
    row("one audio frame alone", stream.sliced(frames[1], frames[2] - frames[1]));
    row("information frame alone", stream.first(frames[1]));
    row("information frame and one audio frame", stream.first(frames[2]));
    const QByteArray tagged = fileBytes(make_.mp3("tagged.mp3", {"--id3v2-only", "--tt", "Junk"}));
    const qsizetype tag = id3v2Size(tagged);
    row("junk after the ID3v2 tag", tagged.first(tag) + junk() + tagged.sliced(tag),
        make_.path("tagged.mp3"));
    row("junk without an ID3v2 tag", junk() + stream, cbr);
    row("last frame cut", stream.chopped(200), {}, true);
    row("ID3v1 tag over a cut frame", stream.chopped(200) + id3v1Tag("Cut", "Downloader"), {},
        true);
    row("APE tag after the audio", withApeTag(make_.mp3("ape.mp3", {"-b", "128"})));
    // libmpg123 gives up on the rest after 1 KiB without a frame.
    row("audio broken off by zeros",
        stream.first(frames[10]) + QByteArray(4096, '\0') + stream.sliced(frames[10]), {}, true);
    row("free format", fileBytes(make_.mp3("free.mp3", {"--freeformat", "-b", "100"})));
}

// The loader takes a file as an MP3 exactly when mpg123 writes samples for it,
// and the decoder then writes those samples; what the details show is what
// mpg123 reads in the first audio frame, the bit rate what mutagen (or for
// free format mpg123) measures, the tag what mutagen reads.
void RealWorldFilesTest::loaderAndDecoderAgreeWithOutsideReaders() {
    QFETCH(QString, path);
    QFETCH(QString, reference);
    QFETCH(bool, damagedEnd);
    const QByteArray theirSamples = mpg123Samples(reference, dir_.filePath("mpg123.wav"));
    const bool mp3 = !theirSamples.isEmpty();

    Mp3Info info;
    const QString loadFailure = failureOf([&] { info.openFile(path); });
    QVERIFY2(loadFailure.isNull() == mp3, qPrintable(loadFailure));
    const Decoded ours = decode(path, dir_.filePath("ours.wav"));
    if (!mp3) {
        QCOMPARE(ours.failure, QStringLiteral("\"%1\" is not an MP3 file.").arg(path));
        return;
    }
    QCOMPARE(ours.failure, QString());
    QCOMPARE(ours.samples.size(), theirSamples.size());
    QVERIFY(ours.samples == theirSamples);
    QCOMPARE(ours.note.startsWith("The end of the file is damaged; "), damagedEnd);

    const Mpg123Header header = mpg123Header(reference);
    QCOMPARE(info.layer(), short(header.layer));
    QCOMPARE(info.sampleFrequency(), header.frequency);
    QCOMPARE(info.stereo(), header.stereo);
    QCOMPARE(info.copyrighted(), header.copyright);
    QCOMPARE(info.original(), header.original);
    QCOMPARE(info.errorProtected(), header.crc);
    const QJsonObject view = mutagenView(reference);
    const double outsideKbps = header.freeFormatKbps > 0
                                   ? header.freeFormatKbps
                                   : view["stream"]["bitrate"].toDouble() / 1000;
    QVERIFY2(std::abs(info.bitRate() - outsideKbps) <= 1.0,
             qPrintable(QStringLiteral("%1 against %2").arg(info.bitRate()).arg(outsideKbps)));

    const QJsonObject tags = view["tags"].toObject();
    QCOMPARE(QStringList({info.artist(), info.album(), info.title(), QString::number(info.year()),
                          info.comment()}),
             QStringList(
                 {tags["artist"].toString(), tags["album"].toString(), tags["title"].toString(),
                  QString::number(tags["year"].toString().toInt()), tags["comment"].toString()}));
    const QString genre = tags["genre"].toString();
    QVERIFY2(info.genreName(info.genre()).compare(genre, Qt::CaseInsensitive) == 0,
             qPrintable(info.genreName(info.genre()) + " against " + genre));
    QCOMPARE(info.genre(), short(Genres::lookup(genre, Qt::CaseInsensitive).value_or(255)));
}

QTEST_GUILESS_MAIN(RealWorldFilesTest)
#include "RealWorldFilesTest.moc"
