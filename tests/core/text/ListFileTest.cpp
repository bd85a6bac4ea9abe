/*
 * Tests ListFile's two halves. On the writing side, encodeLines builds Lines and write puts them
 * on disk with CR LF endings, and a failed write must leave the old file and no stray files. On
 * the reading side, FieldReader splits a file into fields by commas, quotes and any line end.
 * Every test function gets a fresh temporary folder from init, and failures must name the file in
 * quotes.
 */
#include "core/text/ListFile.h"

#include "core/ComponentError.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {
// Reads fields until next() gives an empty optional. Each field is decoded as UTF-8, so the reader
// must hand back UTF-8 even for a Windows-1252 file.
QStringList readFields(const QString& path) {
    ListFile::FieldReader reader(path);
    QStringList fields;
    while (const auto field = reader.next())
        fields.append(QString::fromUtf8(*field));
    return fields;
}

// Writes beyond `bytes` fail with EFBIG instead of killing the process, as a
// full disk would make them fail; root ignores permission bits but not this.
class FileSizeLimit {
  public:
    // Only the soft limit is lowered; the saved hard limit is what lets the destructor raise it
    // back.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // SIGXFSZ is ignored before the limit drops, so a write past the limit returns EFBIG
        // instead of ending the test process.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit first, then the handler, so no write can raise SIGXFSZ while the default
    // handler is back.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

  private:
    rlimit saved_{};
    void (*previousHandler_)(int);
};
} // namespace

class ListFileTest : public QObject {
    Q_OBJECT
  private slots:
    // Runs before each test function and each data row. The fresh folder is why mkdir("folder")
    // and mkfifo("pipe") succeed again on every row.
    void init() {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }

    void writesEveryLineWithCrLf_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty list, 0 bytes") << QStringList{} << QByteArray{};
        // Each path is 8 characters plus CR LF, so 10 bytes a line and 20 in all.
        QTest::newRow("two 8-character paths, 20 bytes")
            << QStringList{"C:\\a.mp3", "C:\\b.mp3"} << QByteArray("C:\\a.mp3\r\nC:\\b.mp3\r\n");
        QTest::newRow("commas and quotes as they are")
            << QStringList{"/m/Smith, John.mp3", "\"q\".mp3"}
            << QByteArray("/m/Smith, John.mp3\r\n\"q\".mp3\r\n");
        // An empty row still ends with CR LF, giving a line of zero characters.
        QTest::newRow("empty row is an empty line")
            << QStringList{"", "a"} << QByteArray("\r\na\r\n");
        QTest::newRow("non-ASCII in UTF-8")
            << QStringList{QStringLiteral("/música/日本.mp3")}
            << QByteArray("/m\xC3\xBAsica/\xE6\x97\xA5\xE6\x9C\xAC.mp3\r\n");
    }
    void writesEveryLineWithCrLf() {
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, bytes);
        const QString path = dir->filePath("list.m3u");
        ListFile::write(path, ListFile::encodeLines(lines));
        QCOMPARE(readBytes(path), bytes);
    }

    // Lines keep the file's bytes; every edit leaves each line readable
    // and the bytes exactly the file of the lines that remain.
    void linesStayTheFileOfTheirRows_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("left");
        // The starting rows are "a", "", "/c/ü.mp3" and "d".
        QTest::newRow("first row") << 0 << 1 << QStringList{"", "/c/ü.mp3", "d"};
        QTest::newRow("two in the middle") << 1 << 2 << QStringList{"a", "d"};
        QTest::newRow("last row") << 3 << 1 << QStringList{"a", "", "/c/ü.mp3"};
        QTest::newRow("every row") << 0 << 4 << QStringList{};
    }
    void linesStayTheFileOfTheirRows() {
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(QStringList, left);
        // The rows come from two encodeLines calls joined by append, so the result must match one
        // encoding of the rows that remain.
        ListFile::Lines lines = ListFile::encodeLines({"a", ""});
        lines.append(ListFile::encodeLines({QStringLiteral("/c/ü.mp3"), "d"}));
        lines.remove(first, count);
        QStringList rows;
        for (qsizetype row = 0; row < lines.size(); ++row)
            rows << QString::fromUtf8(lines.at(row));
        QCOMPARE(rows, left);
        QCOMPARE(lines.bytes(), ListFile::encodeLines(left).bytes());
        // Removing every row must give no bytes at all, not a lone CR LF.
        QCOMPARE(lines.bytes(),
                 left.isEmpty() ? QByteArray() : (left.join("\r\n") + "\r\n").toUtf8());
    }

    void replacesALongerFileWhole() {
        const QString path = dir->filePath("list.m3u");
        // The file before the write is 4096 bytes, and the write must leave exactly 3 ("a\r\n"),
        // so the old file's tail must not remain.
        writeBytes(path, QByteArray(4096, 'x'));
        ListFile::write(path, ListFile::encodeLines({"a"}));
        QCOMPARE(readBytes(path), QByteArray("a\r\n"));
    }

    void unwritableTargetThrowsNamingTheFile_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("under a missing folder") << "missing/list.m3u";
        QTest::newRow("a folder in place of the file") << "folder";
        QTest::newRow("empty name") << "";
    }
    void unwritableTargetThrowsNamingTheFile() {
        QFETCH(QString, name);
        QVERIFY(QDir(dir->path()).mkdir("folder"));
        // The empty name is passed as it is rather than joined to the folder, so the write gets an
        // empty path.
        const QString path = name.isEmpty() ? name : dir->filePath(name);
        try {
            ListFile::write(path, ListFile::encodeLines({"a"}));
            QFAIL("the write succeeded");
        } catch (const ComponentError& error) {
            QVERIFY2(error.reason().contains('"' + path + '"'), qPrintable(error.reason()));
        }
        // The failure must leave the folder in place and add no other entry, temporary or partial.
        QVERIFY(QFileInfo(dir->filePath("folder")).isDir());
        QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"folder"});
    }

    void writeFailingMidwayKeepsTheOldFile() {
        const QString path = dir->filePath("list.m3u");
        const QByteArray old = "/old/one.mp3\r\n/old/two.mp3\r\n";
        writeBytes(path, old);
        // Each line is 32 characters plus CR LF, 34 bytes; 5000 lines make 170,000 bytes. That is
        // well past the 65,536-byte limit, so the write fails partway.
        const QStringList lines(5000, QStringLiteral("/new/a rather long path name.mp3"));
        {
            // The scope ends the limit before the old file is read back.
            FileSizeLimit limit(64 * 1024);
            QVERIFY_THROWS_EXCEPTION(ComponentError,
                                     ListFile::write(path, ListFile::encodeLines(lines)));
        }
        QCOMPARE(readBytes(path), old);
        // Only the original file may remain, with no leftover from the failed write.
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"list.m3u"});
    }

    void readsFreeFormatFields_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("empty file") << QByteArray() << QStringList{};
        QTest::newRow("final CR LF adds no field")
            << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
        QTest::newRow("last line without CR LF") << QByteArray("a\r\nb") << QStringList{"a", "b"};
        QTest::newRow("mixed line ends")
            << QByteArray("a\rb\nc\r\nd\n") << QStringList{"a", "b", "c", "d"};
        QTest::newRow("comma splits, blanks after it skipped")
            << QByteArray("/m/Smith,   John.mp3\r\n") << QStringList{"/m/Smith", "John.mp3"};
        QTest::newRow("leading and trailing blanks dropped")
            << QByteArray(" \t a b \t\r\n") << QStringList{"a b"};
        QTest::newRow("quoted path keeps its comma")
            << QByteArray("\"C:\\Music\\Smith, John.mp3\"\r\nb\r\n")
            << QStringList{"C:\\Music\\Smith, John.mp3", "b"};
        // After a closing quote, text up to the next comma is dropped, and the comma still starts
        // a new field.
        QTest::newRow("text after closing quote dropped")
            << QByteArray("\"a\" junk,b\r\n") << QStringList{"a", "b"};
        QTest::newRow("blanks inside quotes kept")
            << QByteArray("\" a \"\r\n") << QStringList{" a "};
        QTest::newRow("empty quotes") << QByteArray("\"\"\r\n") << QStringList{""};
        QTest::newRow("quote inside unquoted field is text")
            << QByteArray("My \"Best\".mp3\r\n") << QStringList{"My \"Best\".mp3"};
        QTest::newRow("file ending inside quotes")
            << QByteArray("a\r\n\"C:\\b, c.mp3") << QStringList{"a", "C:\\b, c.mp3"};
        // A quote left open ends at its line's end, so the next line is a field of its own.
        QTest::newRow("unclosed quote ends with its line")
            << QByteArray("\"a, b\r\nc\r\n") << QStringList{"a, b", "c"};
        QTest::newRow("number sign line is text")
            << QByteArray("#EXTM3U\r\n") << QStringList{"#EXTM3U"};
        // The comma after the duration splits the line, so the title comes back as a separate
        // field.
        QTest::newRow("extended information gives two fields")
            << QByteArray("#EXTINF:215,Artist - Title\r\n")
            << QStringList{"#EXTINF:215", "Artist - Title"};
        QTest::newRow("empty line is an empty field")
            << QByteArray("a\r\n\r\nb\r\n") << QStringList{"a", "", "b"};
        QTest::newRow("blank line is an empty field")
            << QByteArray("a\r\n   \r\nb") << QStringList{"a", "", "b"};
        // The lone CR ends "a", then CR LF ends an empty line, so there are three fields.
        QTest::newRow("lone CR before CR LF")
            << QByteArray("a\r\r\nb") << QStringList{"a", "", "b"};
        QTest::newRow("byte order mark is not text")
            << QByteArray("\xEF\xBB\xBF/a.mp3\r\n") << QStringList{"/a.mp3"};
        QTest::newRow("non-ASCII path")
            << QByteArray("/m\xC3\xBAsica/\xE6\x97\xA5\xE6\x9C\xAC.mp3\r\n")
            << QStringList{QStringLiteral("/música/日本.mp3")};
        QTest::newRow("Windows-1252 bytes")
            << QByteArray("Caf\xE9 del Mar.mp3\r\nBj\xF6rk.mp3\r\n")
            << QStringList{QStringLiteral("Café del Mar.mp3"), QStringLiteral("Björk.mp3")};
        // The second line is not valid UTF-8, so the whole file is read as Windows-1252; the first
        // line's two bytes then become "Ã©" rather than "é".
        QTest::newRow("one encoding for the whole file")
            << QByteArray("\xC3\xA9.mp3\r\n\xE9.mp3\r\n")
            << QStringList{QStringLiteral("Ã©.mp3"), QStringLiteral("é.mp3")};
        // The line holds 65,535 bytes, so its CR sits at offset 65,535 and its LF at 65,536,
        // either side of the 64 KiB mark.
        const QByteArray chunkLong(64 * 1024 - 1, 'x');
        QTest::newRow("a line of 64 KiB") << chunkLong + "\r\nb" << QStringList{chunkLong, "b"};
    }
    void readsFreeFormatFields() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, fields);
        const QString path = dir->filePath("list.m3u");
        writeBytes(path, bytes);
        QCOMPARE(readFields(path), fields);
    }

    // The rows include an empty row, a space inside a path, backslashes and non-ASCII text. The
    // file's own name is non-ASCII too, so the path encoding is exercised on both write and read.
    void writtenListReadsBackRowForRow() {
        const QStringList rows{QStringLiteral("/música/日本.mp3"), "", "/a/b c.mp3",
                               "C:\\Music\\x.mp3"};
        const QString path = dir->filePath(QStringLiteral("Ünï cødé.m3u"));
        ListFile::write(path, ListFile::encodeLines(rows));
        QCOMPARE(readFields(path), rows);
    }

    void unreadableFileThrowsNamingTheFile_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing file") << "missing.m3u";
        QTest::newRow("a folder") << "folder";
        // A FIFO with no writer would make a read wait for ever, so the reader must refuse it when
        // constructed.
        QTest::newRow("a named pipe, which would block the read") << "pipe";
    }
    void unreadableFileThrowsNamingTheFile() {
        QFETCH(QString, name);
        QVERIFY(QDir(dir->path()).mkdir("folder"));
        // The folder and the pipe are made on every row, so each row finds both beside the name it
        // tries.
        QVERIFY(mkfifo(QFile::encodeName(dir->filePath("pipe")).constData(), 0600) == 0);
        const QString path = dir->filePath(name);
        // Constructing the reader must throw, and the reason must hold the path in double quotes.
        try {
            ListFile::FieldReader reader(path);
            QFAIL("the file opened");
        } catch (const ComponentError& error) {
            QVERIFY2(error.reason().contains('"' + path + '"'), qPrintable(error.reason()));
        }
    }

  private:
    // Held by pointer so init can replace it with a new temporary folder, removing the previous
    // one.
    std::unique_ptr<QTemporaryDir> dir;
};

QTEST_GUILESS_MAIN(ListFileTest)
#include "ListFileTest.moc"
