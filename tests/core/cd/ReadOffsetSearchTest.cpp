#include "core/cd/ReadOffsetSearch.h"

#include "core/cd/BurnVerification.h"
#include "support/AudioDiscImage.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>
#include <zlib.h>

namespace {
constexpr int MaxShift = 3000;

quint32 crcOf(const QByteArray& samples) {
    return quint32(
        ::crc32(0, reinterpret_cast<const Bytef*>(samples.constData()), uInt(samples.size())));
}

// Feeds `window` in uneven runs, as reads hand them over.
ReadOffsetSearch searched(const QByteArray& window, qint64 trackFrames) {
    ReadOffsetSearch search(trackFrames, MaxShift);
    for (qsizetype at = 0, run = 4; at < window.size(); at += run, run = run * 5 % 30000 + 4)
        search.add(window.constData() + at, qMin(run, window.size() - at));
    return search;
}
} // namespace

// A track's read offset found by sliding one read window: on samples shifted
// by known offsets, and on disc images whose samples lie later than their
// table of contents says, as a drive with a read offset gives them.
class ReadOffsetSearchTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { QVERIFY(startLibcdio()); }
    void findsTheShift_data();
    void findsTheShift();
    void silentTrackTakesTheExpectedOffset();
    void shiftedImageVerifies_data();
    void shiftedImageVerifies();
};

void ReadOffsetSearchTest::findsTheShift_data() {
    QTest::addColumn<int>("shift");
    QTest::addColumn<bool>("changed"); // one byte of the track read differs from its source
    for (int shift : {6, -30, 667, -2999, 3000, -3000, 0})
        QTest::addRow("%+d", shift) << shift << false;
    QTest::newRow("no offset matches") << 6 << true;
}

void ReadOffsetSearchTest::findsTheShift() {
    QFETCH(int, shift);
    QFETCH(bool, changed);
    const qint64 frames = 588 * 30 + 7;
    const QByteArray source = noiseSamples(int(frames), 1);
    QByteArray read = source;
    if (changed)
        read[1000] = char(read[1000] ^ 0x10);
    const QByteArray window =
        noiseSamples(MaxShift + shift, 2) + read + noiseSamples(MaxShift - shift, 3);
    const ReadOffsetSearch search = searched(window, frames);
    QCOMPARE(search.offsetMatching(crcOf(source)),
             changed ? std::nullopt : std::optional<int>(shift));
    // Every slid CRC32 is zlib's over that window.
    for (int offset : {-MaxShift, -1, 0, 1, shift, 1234, MaxShift})
        QCOMPARE(search.crcAt(offset), crcOf(window.mid((MaxShift + offset) * 4, frames * 4)));
}

// A silent track read amid silence matches at a run of offsets: the one
// asked for wins when it is among them, else the nearest.
void ReadOffsetSearchTest::silentTrackTakesTheExpectedOffset() {
    const qint64 frames = 1000;
    const QByteArray window = noiseSamples(MaxShift - 100, 4) +
                              QByteArray(4 * (frames + 200), '\0') +
                              noiseSamples(MaxShift - 100, 5);
    const ReadOffsetSearch search = searched(window, frames);
    const quint32 crc = crcOf(QByteArray(4 * frames, '\0'));
    QCOMPARE(search.offsetMatching(crc), std::optional<int>(0));
    QCOMPARE(search.offsetMatching(crc, 60), std::optional<int>(60));
    QCOMPARE(search.offsetMatching(crc, 500), std::optional<int>(100));
    QCOMPARE(search.offsetMatching(crc, -500), std::optional<int>(-100));
}

void ReadOffsetSearchTest::shiftedImageVerifies_data() {
    QTest::addColumn<int>("shift");
    QTest::addColumn<int>("maxShift");
    QTest::addColumn<bool>("changed");
    QTest::newRow("+6, searched") << 6 << MaxShift << false;
    QTest::newRow("+667, searched") << 667 << MaxShift << false;
    QTest::newRow("+6, read as an image is") << 6 << 0 << false;
    QTest::newRow("+6, a byte changed in track 2") << 6 << MaxShift << true;
}

// Two tracks written from WAVs, laid on the image `shift` frames later than
// its sheet says (noise before them, the last frames cut off at the
// lead-out): searched, both match at that offset; read as they lie, neither
// does.
void ReadOffsetSearchTest::shiftedImageVerifies() {
    QFETCH(int, shift);
    QFETCH(int, maxShift);
    QFETCH(bool, changed);
    QTemporaryDir dir;
    QList<WriterTrack> tracks;
    QByteArray disc;
    // The second ends in 700 frames of silence, which a shift can push past
    // the lead-out, where a drive reads silence too.
    const QList<QByteArray> sources{noiseSamples(44100 * 4 + 3, 6),
                                    noiseSamples(44100 * 4, 7) + QByteArray(4 * 700, '\0')};
    for (const QByteArray& samples : sources) {
        const QString wav = dir.filePath(QStringLiteral("%1.wav").arg(tracks.size()));
        writeBytes(wav, cdWavHeader(samples.size()) + samples);
        tracks << acceptWriterTrack(wav);
        disc += samples + QByteArray(tracks.last().discSectors() * 2352 - samples.size(), '\0');
    }
    QByteArray shifted = (noiseSamples(shift, 5) + disc).left(disc.size());
    const qsizetype firstBytes = tracks[0].discSectors() * 2352;
    if (changed)
        shifted[firstBytes + 5000] = char(shifted[firstBytes + 5000] ^ 1);
    const QString cue = dir.filePath("shifted.cue");
    writeDiscImage(cue, {{shifted.left(firstBytes)}, {shifted.mid(firstBytes)}});
    const QList<TrackVerification> results =
        verifyDiscTracks(CdioDisc(cue, true), tracks, maxShift, false, {});
    QCOMPARE(results.size(), 2);
    const bool found = maxShift > 0;
    QCOMPARE(results[0].matches(), found);
    QCOMPARE(results[0].readOffset, found ? std::optional<int>(shift) : std::nullopt);
    QCOMPARE(results[1].matches(), found && !changed);
    QCOMPARE(results[1].readOffset, found && !changed ? std::optional<int>(shift) : std::nullopt);
}

QTEST_GUILESS_MAIN(ReadOffsetSearchTest)
#include "ReadOffsetSearchTest.moc"
