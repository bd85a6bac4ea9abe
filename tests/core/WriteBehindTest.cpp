#include "core/WriteBehind.h"

#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

class WriteBehindTest : public QObject {
    Q_OBJECT
  private slots:
    // The caller's buffer is its own again as soon as add returns: every piece
    // arrives whole and in order, however far the writer falls behind.
    void writesCopiesInOrder() {
        QByteArray written;
        WriteBehind writes([&](const char* data, qint64 bytes) {
            if (written.size() % 3 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            written.append(data, bytes);
            return true;
        });
        QByteArray expected;
        char piece[4096];
        for (int round = 0; round < 60; ++round) {
            const int size = 1 + round * 67 % 4096;
            std::fill(piece, piece + size, char('a' + round % 26));
            expected.append(piece, size);
            QVERIFY(writes.add(piece, size));
            std::fill(piece, piece + size, '!'); // reused at once, as a read loop does
        }
        QVERIFY(writes.finish());
        QCOMPARE(written, expected);
    }

    // After a failed write nothing more is written, and the reader is told.
    void aFailedWriteEndsTheWriting() {
        std::atomic<int> calls = 0;
        WriteBehind writes([&](const char*, qint64) { return ++calls != 3; }, 2);
        bool refused = false;
        for (int round = 0; round < 100 && !refused; ++round)
            refused = !writes.add("x", 1);
        QVERIFY(refused);
        QVERIFY(!writes.finish());
        QCOMPARE(calls.load(), 3);
    }
};

QTEST_GUILESS_MAIN(WriteBehindTest)
#include "WriteBehindTest.moc"
