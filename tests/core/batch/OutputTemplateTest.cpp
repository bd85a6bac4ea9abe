/*
 * Checks OutputTemplate, which expands {field} and {field:width} placeholders into a relative
 * output path for one input and its tags, and readTagFields, which gives those tags. Each data row
 * is expanded against one fixed input and tag set; malformed templates must throw BatchUsageError
 * as soon as they are constructed.
 */
#include "core/batch/OutputTemplate.h"

#include "support/Mp3Fixtures.h"

#include <QTemporaryDir>
#include <QTest>

// Output names from a template: fields, unfit characters, empty fields, errors.
class OutputTemplateTest : public QObject {
    Q_OBJECT
  private slots:
    void expands_data();
    void expands();
    void badTemplatesAreRefused_data();
    void badTemplatesAreRefused();
    void tagsAreReadFromTheFile();
};

void OutputTemplateTest::expands_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("relativeDir");
    QTest::addColumn<QString>("expected");
    QTest::newRow("tree kept") << "{relpath}/{stem}.mp3"
                               << "a b/ünï"
                               << "a b/ünï/My_ Song_.mp3";
    QTest::newRow("top of the tree") << "{relpath}/{stem}.{ext}"
                                     << ""
                                     << "My_ Song_.wav";
    QTest::newRow("tags") << "{artist}/{album}/{track:02} {title} ({year}, {genre}).mp3"
                          << ""
                          << "AC_DC/Unknown/07 Who_ What_ (1979, Rock).mp3";
    QTest::newRow("no width") << "{track}-{year:05}"
                              << ""
                              << "7-01979";
}

void OutputTemplateTest::expands() {
    QFETCH(QString, text);
    QFETCH(QString, relativeDir);
    QFETCH(QString, expected);
    const BatchInput input{"/music/x/My: Song?.wav", relativeDir, {}};
    // By the expected names the order is artist, album, title, genre, year, track.
    const TagFields tags{"AC/DC", "  ", "Who? What\n", "Rock", 1979, 7};
    QCOMPARE(OutputTemplate(text).expand(input, tags), expected);
}

void OutputTemplateTest::badTemplatesAreRefused_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown field") << "{composer}.mp3";
    QTest::newRow("unclosed") << "{artist.mp3";
    // A width is refused on a text field.
    QTest::newRow("width on text") << "{title:02}.mp3";
    QTest::newRow("bad width") << "{track:x}.mp3";
}

void OutputTemplateTest::badTemplatesAreRefused() {
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(BatchUsageError, OutputTemplate{text});
}

void OutputTemplateTest::tagsAreReadFromTheFile() {
    QTemporaryDir dir;
    Mp3Fixtures fixtures(dir.path());
    // LAME writes the tags: an outside writer for our reader.
    const QString tagged =
        fixtures.mp3("tagged.mp3", {"--ta", "Ärtist", "--tl", "Album", "--tt", "Title", "--ty",
                                    "2001", "--tn", "3", "--tg", "Jazz", "--id3v2-only"});
    const TagFields tags = readTagFields(tagged);
    QCOMPARE(tags.artist, "Ärtist");
    QCOMPARE(tags.album, "Album");
    QCOMPARE(tags.title, "Title");
    QCOMPARE(tags.year, 2001);
    QCOMPARE(tags.track, 3);
    QCOMPARE(tags.genre, "Jazz");
    const OutputTemplate names("{artist} - {title}");
    // usesTags tells whether expanding needs the file's tags read at all.
    QVERIFY(names.usesTags());
    // A text file has no tags, so every tag field expands to Unknown.
    QCOMPARE(names.expand({fixtures.file("plain.txt", "x"), {}, {}},
                          readTagFields(fixtures.path("plain.txt"))),
             "Unknown - Unknown");
}

QTEST_GUILESS_MAIN(OutputTemplateTest)
#include "OutputTemplateTest.moc"
