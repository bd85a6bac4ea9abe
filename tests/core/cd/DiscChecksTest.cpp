#include "core/ComponentError.h"
#include "core/cd/DiscIdentity.h"
#include "core/cd/FrameWeights.h"
#include "core/cd/TrackChecksums.h"
#include "support/CdAudioFixtures.h"
#include "support/Tools.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

// Disc identities against whipper's disc table (which uses libdiscid's
// Python binding for MusicBrainz) and a table worked out by hand; track checksums against whipper's
// AccurateRip module and zlib's CRC32 as Python computes them.
class DiscChecksTest : public QObject {
    Q_OBJECT
  private slots:
    void identityAgreesWithWhipperAndHand_data();
    void identityAgreesWithWhipperAndHand();
    void impossibleTablesAreRefused();
    void checksumsAgreeWithWhipper_data();
    void checksumsAgreeWithWhipper();
    void everyVectorWidthWeighsAlike();
};

namespace {
QString python(const QString& script) {
    return QString::fromUtf8(runToolOrThrow("/usr/bin/python3", {"-c", script})).trimmed();
}
} // namespace

void DiscChecksTest::identityAgreesWithWhipperAndHand_data() {
    QTest::addColumn<DiscToc>("toc");
    QTest::addColumn<QString>("accurateRipPath");
    // id1 = 0 + 20000 + 50000 + 100000; id2 = 1*1 + 20000*2 + 50000*3 + 100000*4;
    // FreeDB: digit sums of 2, 268, 668 s = 38 (0x26), 1335 - 2 = 1333 s (0x535), 3 tracks.
    QTest::newRow("three tracks") << DiscToc{1, {0, 20000, 50000}, 100000}
                                  << "0/1/8/dBAR-003-00029810-000900b1-26053503.bin";
    // A first track that starts late: id1 = 33 + 4500 + 4650, id2 = 33*1 +
    // 4500*2 + 4650*3; FreeDB: digit sums of 2 and 62 s = 10 (0x0a), 64 - 2 = 62 s
    // (0x3e), 2 tracks.
    QTest::newRow("late first track")
        << DiscToc{1, {33, 4500}, 4650} << "f/d/3/dBAR-002-000023df-000059c7-0a003e02.bin";
    // Enhanced CD: two audio tracks, then data after the session gap.
    // id1 = 0 + 20000 + 100000, id2 = 1*1 + 20000*2 + 100000*3, 2 audio tracks;
    // FreeDB of all three: digit sums of 2, 268, 822 s = 28 (0x1c), 1333 s, 3 tracks.
    QTest::newRow("enhanced CD") << DiscToc{1, {0, 20000, 61400}, 100000, {false, false, true}}
                                 << "0/c/4/dBAR-002-0001d4c0-00053021-1c053503.bin";
}

void DiscChecksTest::identityAgreesWithWhipperAndHand() {
    QFETCH(DiscToc, toc);
    QFETCH(QString, accurateRipPath);
    const DiscIdentity identity = identifyDisc(toc);
    QStringList tracks;
    for (qsizetype i = 0; i < toc.starts.size(); ++i) {
        const bool data = toc.data.value(i, false);
        tracks << QStringLiteral("(%1, %2, %3)")
                      .arg(toc.starts[i])
                      .arg(data ? "False" : "True")
                      .arg(data ? 2 : 1);
    }
    const QStringList reference =
        python(QStringLiteral("from whipper.image import table\n"
                              "t = table.Table()\n"
                              "for n, (start, audio, session) in enumerate([%1], %2):\n"
                              "    track = table.Track(n, audio=audio, session=session)\n"
                              "    track.index(1, absolute=start)\n"
                              "    t.tracks.append(track)\n"
                              "t.leadout = %3\n"
                              "print(t.accuraterip_path(), t.getMusicBrainzDiscId(), "
                              "t.getCDDBDiscId())")
                   .arg(tracks.join(','))
                   .arg(toc.firstTrack)
                   .arg(toc.leadOut))
            .split(' ');
    QCOMPARE(reference.size(), 3);
    QCOMPARE(identity.accurateRipPath(), reference[0]);
    QCOMPARE(identity.musicBrainz, reference[1]);
    QCOMPARE(identity.freedb, reference[2]);
    QVERIFY(identity.submissionUrl.contains("id=" + identity.musicBrainz));
    QCOMPARE(identity.accurateRipPath(), accurateRipPath);
}

void DiscChecksTest::impossibleTablesAreRefused() {
    for (const DiscToc& toc : {DiscToc{1, {}, 1000}, DiscToc{1, {0, 500}, 400},
                               DiscToc{1, {600, 500}, 1000}, DiscToc{1, QList<int>(100, 0), 1}})
        QVERIFY_THROWS_EXCEPTION(ComponentError, identifyDisc(toc));
}

void DiscChecksTest::checksumsAgreeWithWhipper_data() {
    QTest::addColumn<qint64>("frames");
    QTest::addColumn<int>("track");
    QTest::addColumn<int>("tracks");
    QTest::newRow("first of three, odd length") << qint64(588 * 40 + 7) << 1 << 3;
    QTest::newRow("middle") << qint64(588 * 12 + 301) << 2 << 3;
    QTest::newRow("last of three") << qint64(588 * 9 + 1) << 3 << 3;
    QTest::newRow("the only track") << qint64(588 * 30 + 588) << 1 << 1;
    QTest::newRow("shorter than the skipped edges") << qint64(588 * 3) << 1 << 1;
}

void DiscChecksTest::checksumsAgreeWithWhipper() {
    QFETCH(qint64, frames);
    QFETCH(int, track);
    QFETCH(int, tracks);
    QTemporaryDir dir;
    const QString wav = dir.filePath("track.wav");
    const QByteArray samples = writeCdWav(wav, frames, unsigned(frames));
    TrackChecksums ours(frames, track == 1, track == tracks);
    // Uneven runs, as the reads hand them over.
    for (qsizetype at = 0, run = 4; at < samples.size(); at += run, run = run * 3 % 9000 + 4)
        ours.add(samples.constData() + at, qMin(run, samples.size() - at));
    const QStringList reference =
        python(QStringLiteral("import accuraterip, zlib, wave; "
                              "v1, v2 = accuraterip.compute('%1', %2, %3); "
                              "w = wave.open('%1'); "
                              "print(v1, v2, zlib.crc32(w.readframes(w.getnframes())))")
                   .arg(wav)
                   .arg(track)
                   .arg(tracks))
            .split(' ');
    QCOMPARE(reference.size(), 3);
    QCOMPARE(ours.accurateRipV1(), reference[0].toUInt());
    QCOMPARE(ours.accurateRipV2(), reference[1].toUInt());
    QCOMPARE(ours.crc32(), reference[2].toUInt());
}

// The whipper rows run the widest kernel this processor has; the narrower ones
// must give the same sums, at any length and from any place, products whose
// high words carry included.
void DiscChecksTest::everyVectorWidthWeighsAlike() {
    QRandomGenerator random(7);
    QByteArray frames(4 * 5000, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32*>(frames.data()), frames.size() / 4);
    const auto* data = reinterpret_cast<const uchar*>(frames.constData());
    for (const auto& [count, place] : {std::pair<qint64, quint32>{0, 1},
                                       {1, 1},
                                       {15, 3},
                                       {17, 9},
                                       {33, 100},
                                       {63, 0xff000000u},
                                       {4999, 4000000}}) {
        const ProductSums scalar = weighFrames(data + 4, count, place, VectorWidth::Scalar);
        for (int width = 1; width <= int(widestVectors()); ++width) {
            const ProductSums vector = weighFrames(data + 4, count, place, VectorWidth(width));
            QCOMPARE(vector.low, scalar.low);
            QCOMPARE(vector.high, scalar.high);
        }
    }
}

QTEST_GUILESS_MAIN(DiscChecksTest)
#include "DiscChecksTest.moc"
