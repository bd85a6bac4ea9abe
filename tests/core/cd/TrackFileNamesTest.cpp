/*
 * Checks trackFileName, which fills a pattern's {disc}, {track}, {title} and {performer} fields
 * from a TrackNameFields, and numberedTrackFile, which adds a two-digit track number to a path.
 * Patterns with an unknown field, a width without a leading zero, a format on a text field or an
 * unclosed brace must throw ComponentError rather than yield a name.
 */
#include "core/cd/TrackFileNames.h"

#include "core/ComponentError.h"

#include <QTest>

class TrackFileNamesTest : public QObject {
    Q_OBJECT
  private slots:
    void fillsAPattern_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("name"); // empty: refused
        QTest::newRow("default") << "{disc} - {track:02}.wav"
                                 << "Live-Loud - 07.wav"; // a "/" names no folder
        QTest::newRow("wide number") << "{track:03} {title}.wav"
                                     << "007 Intro.wav";
        QTest::newRow("plain number") << "{track}-{title}"
                                      << "7-Intro";
        QTest::newRow("no performer") << "{performer}.wav"
                                      << "Unknown.wav";
        // A closing brace outside any field is kept as written instead of being refused.
        QTest::newRow("stray closing brace") << "a}{track}"
                                             << "a}7";
        QTest::newRow("unknown field") << "{album}.wav"
                                       << "";
        QTest::newRow("width without zero") << "{track:2}.wav"
                                            << "";
        QTest::newRow("format on a text field") << "{title:02}.wav"
                                                << "";
        QTest::newRow("unclosed") << "{disc} - {track"
                                  << "";
    }
    void fillsAPattern() {
        QFETCH(QString, pattern);
        QFETCH(QString, name);
        // The performer is only a space, which the "no performer" row expects to come out as
        // "Unknown"; the "/" in the disc name comes out as "-" in the "default" row.
        const TrackNameFields fields{"Live/Loud", 7, "Intro", " "};
        if (!name.isEmpty()) {
            QCOMPARE(trackFileName(pattern, fields), name);
            return;
        }
        QVERIFY_THROWS_EXCEPTION(ComponentError, trackFileName(pattern, fields));
    }

    void numbersATrackBeforeItsSuffix() {
        // The number goes before the last suffix of the file name only: a dot in a folder name, or
        // the leading dot of a hidden file, is not taken as a suffix.
        QCOMPARE(numberedTrackFile("a.b.wav", 3), QString("a.b-03.wav"));
        QCOMPARE(numberedTrackFile("dir.x/name", 12), QString("dir.x/name-12"));
        QCOMPARE(numberedTrackFile("dir/.hidden", 1), QString("dir/.hidden-01"));
    }
};

QTEST_GUILESS_MAIN(TrackFileNamesTest)
#include "TrackFileNamesTest.moc"
