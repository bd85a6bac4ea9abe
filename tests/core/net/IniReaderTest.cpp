/*
 * Checks IniReader::readValue against small files written to a temporary folder. Each row gives
 * the raw file bytes, a section, a key and the expected value, with an empty text meaning not
 * found. Further tests cover a missing file, rereading a file after it changes, and refusal of a
 * named pipe or a folder through a thrown ComponentError.
 */
#include "core/net/IniReader.h"

#include "core/ComponentError.h"
#include "support/TestFiles.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

class IniReaderTest : public QObject {
    Q_OBJECT
  private slots:
    // Lookups that QSettings answers differently, and the reader's own rules.
    void readsLikeAProfileFile_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // row() spares repeating the four columns; section and key are taken as Latin-1 names.
        const auto row = [](const char* name, const QByteArray& text, const char* section,
                            const char* key, const QString& value) {
            QTest::newRow(name) << text << QString::fromLatin1(section) << QString::fromLatin1(key)
                                << value;
        };
        row("plain", "[Latest]\r\nName1=Song\r\n", "Latest", "Name1", "Song");
        row("names without regard to case", "[LATEST]\nname1=Song\n", "latest", "NAME1", "Song");
        row("blanks trimmed everywhere", "  [  Latest  ]  \n  Name1  =  Song  \n", "Latest",
            "Name1", "Song");
        row("section runs to its last bracket", "[a]b]\nk=v\n", "a]b", "k", "v");
        row("text after the bracket ignored", "[picks] ; remark\nName1=x\n", "picks", "Name1", "x");
        row("first equals splits", "[s]\nURL1=http://h/g?a=1&b=2\n", "s", "URL1",
            "http://h/g?a=1&b=2");
        row("double quotes removed", "[s]\nk=\"  Song  \"\n", "s", "k", "  Song  ");
        row("single quotes removed", "[s]\nk='Song'\n", "s", "k", "Song");
        row("unmatched quotes kept", "[s]\nk=\"Song'\n", "s", "k", "\"Song'");
        // Only the outer pair of quotes is removed, so the inner pair stays in the value.
        row("one pair only", "[s]\nk=\"\"x\"\"\n", "s", "k", "\"x\"");
        row("a lone quote kept", "[s]\nk=\"\n", "s", "k", "\"");
        row("comma kept", "[s]\nk=Song, Artist\n", "s", "k", "Song, Artist");
        row("semicolon inside a value kept", "[s]\nk=Song ; live\n", "s", "k", "Song ; live");
        row("backslashes kept", "[s]\nk=C:\\new\\tune.mp3\n", "s", "k", "C:\\new\\tune.mp3");
        // The key is matched as written, so looking up Name1 finds nothing.
        row("percent in key not decoded", "[s]\nName%31=x\n", "s", "Name1", "");
        row("first key wins", "[s]\nk=First\nK=Second\n", "s", "k", "First");
        row("first section wins", "[s]\nk=First\n[S]\nk=Second\n", "s", "k", "First");
        // Only the first [s] is searched; the k under the second [s] is never reached.
        row("later section of that name never searched", "[s]\na=1\n[t]\n[s]\nk=Only2nd\n", "s",
            "k", "");
        row("comment line never found", "[s]\n;k=hidden\n", "s", ";k", "");
        row("line without equals never found", "[s]\nk\n", "s", "k", "");
        row("key before any section never found", "k=v\n[s]\n", "s", "k", "");
        // The line "[t" opens no section, so k still belongs to [s].
        row("unclosed bracket is no section", "[s]\n[t\nk=v\n", "s", "k", "v");
        row("empty value", "[s]\nk=\n", "s", "k", "");
        row("missing section", "[s]\nk=v\n", "t", "k", "");
        row("missing key", "[s]\nk=v\n", "s", "x", "");
        row("bare CR line ends", "[s]\rk=v\r", "s", "k", "v");
        row("no line end at the end", "[s]\nk=v", "s", "k", "v");
        row("UTF-8 byte-order mark", "\xEF\xBB\xBF[s]\nk=v\n", "s", "k", "v");
        row("UTF-8 text", "[s]\nk=Caf\xC3\xA9\n", "s", "k", QStringLiteral("Café"));
        // Bytes that are not valid UTF-8 are read as Windows-1252, giving é and the euro sign in
        // this row.
        row("Windows-1252 text", "[s]\nk=Caf\xE9 \x80\n", "s", "k", QStringLiteral("Café €"));
        // A UTF-8 mark does not force UTF-8: the invalid byte after it still falls back to
        // Windows-1252.
        row("UTF-8 byte-order mark, then a Windows-1252 byte",
            "\xEF\xBB\xBF[Latest]\r\nName1=Caf\xE9\r\n", "Latest", "Name1", QStringLiteral("Café"));
        // Writes the byte-order mark before the text, so the UTF-16 rows test detection from the
        // mark.
        const auto marked = [](QStringConverter::Encoding encoding) {
            return QByteArray(QStringEncoder(encoding, QStringConverter::Flag::WriteBom)(
                QStringLiteral("[Latest]\r\nName1=Café ♫\r\n")));
        };
        row("UTF-16LE with its mark", marked(QStringConverter::Utf16LE), "Latest", "Name1",
            QStringLiteral("Café ♫"));
        row("UTF-16BE with its mark", marked(QStringConverter::Utf16BE), "Latest", "Name1",
            QStringLiteral("Café ♫"));
        // A 100000-character value must come back whole.
        row("no line-length limit", "[s]\nk=" + QByteArray(100000, 'x') + "\n", "s", "k",
            QString(100000, u'x'));
    }
    void readsLikeAProfileFile() {
        QFETCH(QByteArray, text);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("MP3s.ini"));
        writeBytes(path, text);
        QCOMPARE(IniReader().readValue(path, section, key), value);
    }

    void missingFileGivesAnEmptyText() {
        QTemporaryDir dir;
        // A missing file raises no error; the result is a null QString.
        QCOMPARE(IniReader().readValue(dir.filePath(QStringLiteral("none.ini")), "Latest", "URL1"),
                 QString());
    }

    // Each call reads the file as it is now.
    void seesARewrittenFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("MP3s.ini"));
        // One reader is used for both calls, so nothing may be cached between them.
        IniReader reader;
        writeBytes(path, "[s]\nk=old\n");
        QCOMPARE(reader.readValue(path, "s", "k"), QStringLiteral("old"));
        writeBytes(path, "[s]\nk=new\n");
        QCOMPARE(reader.readValue(path, "s", "k"), QStringLiteral("new"));
    }

    // A folder or a pipe under the name is refused, never opened.
    void refusesWhatIsNotAFile() {
        QTemporaryDir dir;
        const QString pipe = dir.filePath(QStringLiteral("pipe.ini"));
        // mkfifo returns 0 on success. Opening a pipe for reading can block until a writer
        // appears, which refusing it before opening avoids.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QVERIFY_THROWS_EXCEPTION(ComponentError, IniReader().readValue(pipe, "s", "k"));
        // The folder itself is passed as the file path and must be refused the same way.
        QVERIFY_THROWS_EXCEPTION(ComponentError, IniReader().readValue(dir.path(), "s", "k"));
    }
};

QTEST_GUILESS_MAIN(IniReaderTest)
#include "IniReaderTest.moc"
