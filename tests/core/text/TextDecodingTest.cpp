#include "core/text/TextDecoding.h"

#include <QTest>

class TextDecodingTest : public QObject {
    Q_OBJECT
  private slots:
    void decodesUtf8ElseWindows1252_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("a.mp3") << QStringLiteral("a.mp3");
        QTest::newRow("utf-8") << QByteArray("Caf\xC3\xA9") << QStringLiteral("Café");
        QTest::newRow("utf-8 with BOM") << QByteArray("\xEF\xBB\xBFx") << QStringLiteral("x");
        QTest::newRow("windows-1252")
            << QByteArray("Caf\xE9 Bj\xF6rk \x80") << QStringLiteral("Café Björk €");
        QTest::newRow("cut utf-8 sequence is 1252") << QByteArray("a\xC3") << QStringLiteral("aÃ");
        QTest::newRow("empty") << QByteArray() << QString();
    }
    void decodesUtf8ElseWindows1252() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(decodeText(bytes), text);
    }
};

QTEST_MAIN(TextDecodingTest)
#include "TextDecodingTest.moc"
