/*
 * Checks Shard, built from text "i/N", whose takes() assigns each key to one of N shards by
 * hashing it. The tests check that 4000 keys split with one owner each and near evenly, that fixed
 * keys keep fixed owners, and that malformed specs throw BatchUsageError.
 */
#include "core/batch/Shard.h"

#include "core/batch/BatchInputs.h"

#include <QTest>

// Shards: every key in exactly one of N, the same on every run, fairly spread.
class ShardTest : public QObject {
    Q_OBJECT
  private slots:
    void everyKeyInExactlyOneShard();
    void hashIsFixedAcrossBuilds();
    void badShardIsRefused_data();
    void badShardIsRefused();
};

void ShardTest::everyKeyInExactlyOneShard() {
    const int count = 4, keys = 4000;
    QList<Shard> shards;
    for (int i = 1; i <= count; ++i)
        shards.append(Shard(QStringLiteral("%1/%2").arg(i).arg(count)));
    QList<int> sizes(count, 0);
    for (int k = 0; k < keys; ++k) {
        // Keys share 37 artist folders and differ only in a few characters, so similar keys must
        // still spread.
        const QString key = QStringLiteral("artist %1/album/%2.wav").arg(k % 37).arg(k);
        int takers = 0;
        for (int i = 0; i < count; ++i)
            if (shards[i].takes(key)) {
                ++takers;
                ++sizes[i];
            }
        QCOMPARE(takers, 1);
    }
    for (int size : sizes)
        QVERIFY2(size > keys / count * 8 / 10, "shards are about even");
}

void ShardTest::hashIsFixedAcrossBuilds() {
    // Machines running different builds must still agree on the shares.
    QList<int> owners;
    for (const QString key : {"a.mp3", "sub/b.mp3", "ünï/c ♫.wav", "-x.mp3"})
        for (int i = 1; i <= 3; ++i)
            if (Shard(QStringLiteral("%1/3").arg(i)).takes(key))
                owners.append(i);
    // Fixed owners mean any change to the hash shows here.
    QCOMPARE(owners,
             (QList<int>{1, 1, 2, 3})); // FNV-1a 64 and the SplitMix64 finaliser, worked out apart
}

void ShardTest::badShardIsRefused_data() {
    QTest::addColumn<QString>("text");
    // Shard numbers run from 1 to N; zero, over N, N of 0, a missing or extra part, letters, a
    // sign and empty text are refused.
    for (const char* bad : {"0/4", "5/4", "1/0", "1", "a/b", "-1/4", "1/4/2", ""})
        QTest::newRow(bad) << QString(bad);
}

void ShardTest::badShardIsRefused() {
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(BatchUsageError, Shard{text});
}

QTEST_GUILESS_MAIN(ShardTest)
#include "ShardTest.moc"
