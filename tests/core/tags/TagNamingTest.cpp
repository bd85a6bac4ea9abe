/*
 * Checks how TagNaming turns patterns with {field} placeholders into file names and back into tag
 * edits. whyNotAPattern must return an empty reason for a usable pattern. nameFor must fill in the
 * fields without letting any value add a path part. editFrom must split a name by a pattern or
 * give nothing when the name does not fit.
 */
#include "core/tags/TagNaming.h"

#include <QTest>

// Names from tags and tags from names: the cases where a pattern could be
// read two ways or a value could name a folder.
class TagNamingTest : public QObject {
    Q_OBJECT
  private slots:
    void patternsAreChecked_data();
    void patternsAreChecked();
    void nameNeverNamesAFolder();
    void fieldsFromNames_data();
    void fieldsFromNames();
};

void TagNamingTest::patternsAreChecked_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("two fields") << "{artist} - {title}" << true;
    // Two fields with no text between them are rejected, since "AB" could be split after any of
    // its characters.
    QTest::newRow("fields side by side") << "{artist}{title}" << false;
    QTest::newRow("unknown field") << "{band} - {title}" << false;
    QTest::newRow("unclosed brace") << "{artist - {title}" << false;
    QTest::newRow("stray closing brace") << "artist} {title}" << false;
    // A pattern must hold at least one field to name anything.
    QTest::newRow("no field") << "plain name" << false;
}

void TagNamingTest::patternsAreChecked() {
    QFETCH(QString, pattern);
    QFETCH(bool, accepted);
    QCOMPARE(TagNaming::whyNotAPattern(pattern).isEmpty(), accepted);
}

void TagNamingTest::nameNeverNamesAFolder() {
    Mp3Info::Tag tag;
    tag.artist = "AC/DC";
    tag.title = "../Up";
    // Genre 17 comes out as "Rock". The unset year comes out empty. Each slash becomes an
    // underscore, so "../Up" cannot reach the parent folder.
    tag.genre = 17;
    QCOMPARE(TagNaming::nameFor("{artist} - {title} ({genre}, {year})", tag),
             "AC_DC - .._Up (Rock, )");
}

void TagNamingTest::fieldsFromNames_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("year");
    // With two " - " separators the artist takes the shortest match, "A", and the title keeps the
    // rest, "B - C".
    QTest::newRow("shortest artist") << "{artist} - {title}"
                                     << "A - B - C"
                                     << "A"
                                     << "B - C"
                                     << "";
    QTest::newRow("year") << "{year} {title}"
                          << "1999 Song"
                          << ""
                          << "Song"
                          << "1999";
    // An artist of "-" marks a row where editFrom must give no edit; "199x" is not a year, so the
    // name does not fit.
    QTest::newRow("not a year") << "{year} {title}"
                                << "199x Song"
                                << "-"
                                << ""
                                << "";
    QTest::newRow("not matching") << "{artist} - {title}"
                                  << "Song"
                                  << "-"
                                  << ""
                                  << "";
    // The parentheses and the dot are matched as plain characters, not as pattern syntax.
    QTest::newRow("text is literal") << "({artist}) {title}"
                                     << "(A.B) C"
                                     << "A.B"
                                     << "C"
                                     << "";
}

void TagNamingTest::fieldsFromNames() {
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(QString, artist);
    QFETCH(QString, title);
    QFETCH(QString, year);
    const std::optional<TagEdit> edit = TagNaming::editFrom(pattern, name);
    QCOMPARE(edit.has_value(), artist != "-");
    if (!edit)
        return;
    // Fields the pattern does not name must be unset; value_or turns them into empty strings for
    // the comparison.
    QCOMPARE(edit->artist.value_or(QString()), artist);
    QCOMPARE(edit->title.value_or(QString()), title);
    QCOMPARE(edit->year.value_or(QString()), year);
}

QTEST_GUILESS_MAIN(TagNamingTest)
#include "TagNamingTest.moc"
