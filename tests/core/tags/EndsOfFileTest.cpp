#include "core/tags/EndsOfFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Reading a file through its cached ends gives the bytes a plain file gives,
// wherever the read starts and however far it goes.
class EndsOfFileTest : public QObject {
    Q_OBJECT
  private slots:
    void readsEveryRangeAsTheFileHoldsIt_data();
    void readsEveryRangeAsTheFileHoldsIt();
    void missingFileGivesTheSystemsReason();
};

void EndsOfFileTest::readsEveryRangeAsTheFileHoldsIt_data() {
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    QTest::newRow("smaller than the tail") << 100;
    QTest::newRow("head and tail overlap") << 32 * 1024 + 50;
    QTest::newRow("a gap between head and tail") << 300 * 1024 + 7;
}

void EndsOfFileTest::readsEveryRangeAsTheFileHoldsIt() {
    QFETCH(int, size);
    QTemporaryDir dir;
    const QString path = dir.filePath("bytes");
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((qint64{i} * 7919) >> 3);
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == size);
    out.close();

    EndsOfFile file(path, size);
    QVERIFY(file.openForReading());
    QCOMPARE(file.size(), qint64(size));
    // Starts at either end, in the gap and across every boundary; lengths
    // within one part, across two and past the end.
    const qint64 starts[] = {0,          10,         32 * 1024 - 5, 64 * 1024, size / 2,
                             size - 130, size - 128, size - 5,      size};
    const qint64 lengths[] = {0, 1, 4, 200, 40 * 1024, 400 * 1024};
    for (const qint64 start : starts)
        for (const qint64 length : lengths) {
            if (start < 0 || start > size)
                continue;
            QVERIFY(file.seek(start));
            const QByteArray expected = bytes.mid(start, length);
            QCOMPARE(file.read(length), expected);
            QCOMPARE(file.pos(), start + expected.size());
        }
}

void EndsOfFileTest::missingFileGivesTheSystemsReason() {
    EndsOfFile file(QStringLiteral("/no/such/file.mp3"), 0);
    QVERIFY(!file.openForReading());
    QCOMPARE(file.errorString(), QStringLiteral("No such file or directory"));
}

QTEST_GUILESS_MAIN(EndsOfFileTest)
#include "EndsOfFileTest.moc"
