/*
 * Checks decodeText against a table of byte inputs and expected strings: a byte-order mark picks
 * the encoding when present, otherwise valid UTF-8 is read as UTF-8 and anything else as
 * Windows-1252.
 */
#include "core/text/TextDecoding.h"

#include <QTest>

class TextDecodingTest : public QObject {
    Q_OBJECT
  private slots:
    void decodesByMarkThenUtf8ElseWindows1252_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("a.mp3") << QStringLiteral("a.mp3");
        QTest::newRow("utf-8") << QByteArray("Caf\xC3\xA9") << QStringLiteral("Café");
        QTest::newRow("utf-8 with BOM") << QByteArray("\xEF\xBB\xBFx") << QStringLiteral("x");
        QTest::newRow("windows-1252")
            << QByteArray("Caf\xE9 Bj\xF6rk \x80") << QStringLiteral("Café Björk €");
        // The lead byte has no continuation, so the input is not valid UTF-8 and every byte, the
        // plain "a" included, is read as 1252.
        QTest::newRow("cut utf-8 sequence is 1252") << QByteArray("a\xC3") << QStringLiteral("aÃ");
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("utf-8 BOM, then a 1252 byte")
            << QByteArray("\xEF\xBB\xBF[Latest]\r\nName1=Caf\xE9")
            << QStringLiteral("[Latest]\r\nName1=Café");
        // The explicit lengths keep the zero bytes of UTF-16, which would otherwise end the
        // literal; the mark itself never reaches the text.
        QTest::newRow("utf-16le BOM")
            << QByteArray("\xFF\xFE[\0L\0\xE9\0]\0\x3C\xD8\xB5\xDF", 14) << QStringLiteral("[Lé]🎵");
        QTest::newRow("utf-16be BOM")
            << QByteArray("\xFE\xFF\0[\0L\0\xE9\0]", 10) << QStringLiteral("[Lé]");
    }
    void decodesByMarkThenUtf8ElseWindows1252() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(decodeText(bytes), text);
    }
};

QTEST_MAIN(TextDecodingTest)
#include "TextDecodingTest.moc"
