/*
 * Checks the Genres table against the shared BoxList. Every shown name, plus a few second
 * spellings, looks up its number exactly. boxNames lists the names in table order, and name and
 * lookup round-trip for every table number. Names of numbers outside the table are shown but never
 * looked up as a number.
 */
#include "core/tags/Genres.h"

#include "support/GenreTable.h"

#include <QSet>
#include <QTest>
#include <algorithm>

class GenresTest : public QObject {
    Q_OBJECT

  private slots:
    void lookup_data();
    void lookup();
    void boxListsTheNamesInOrder();
    void shownNameLooksUpItsOwnNumber();
    void nameOutsideTheTableLooksUpNothing();
};

void GenresTest::lookup_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number"); // -1: no match

    // One row per table entry, tagged with its name, expecting that entry's number.
    for (const Shown& entry : BoxList)
        QTest::newRow(entry.name) << QString::fromLatin1(entry.name) << entry.number;
    // Misspelled second names that still map to table numbers.
    QTest::newRow("second name Caberet") << "Caberet" << 65;
    QTest::newRow("second name New Wavw") << "New Wavw" << 66;
    QTest::newRow("second name Pyschadelic") << "Pyschadelic" << 67;
    QTest::newRow("second name Showtunes") << "Showtunes" << 69;
    QTest::newRow("second name Southern Rock") << "Southern Rock" << 56;
    // Lookups are exact: case and surrounding blanks are not forgiven.
    QTest::newRow("lower case") << "rock" << -1;
    QTest::newRow("trailing blank") << "Rock " << -1;
    QTest::newRow("leading blank") << " Rock" << -1;
    // The standard spellings of 26 and 79 differ from the table's, so they must find nothing.
    QTest::newRow("standard spelling of 26") << "Ambient" << -1;
    QTest::newRow("standard spelling of 79") << "Hard Rock" << -1;
    QTest::newRow("empty") << "" << -1;
}

void GenresTest::lookup() {
    QFETCH(QString, text);
    QFETCH(int, number);
    QCOMPARE(Genres::lookup(text).value_or(-1), number);
}

void GenresTest::boxListsTheNamesInOrder() {
    QStringList expected;
    QSet<int> numbers;
    for (const Shown& entry : BoxList) {
        expected.append(QString::fromLatin1(entry.name));
        numbers.insert(entry.number);
    }
    QCOMPARE(Genres::boxNames(), expected);
    // 0 to 79 except 59, each once
    QCOMPARE(numbers.size(), 79);
    QVERIFY(!numbers.contains(59));
    QCOMPARE(*std::max_element(numbers.begin(), numbers.end()), 79);
}

// What the component shows for a file's genre must save back as that genre.
void GenresTest::shownNameLooksUpItsOwnNumber() {
    // For each entry, name(number) gives the shown text and looking that text up gives the number
    // back, so saving an untouched choice keeps the genre.
    for (const Shown& entry : BoxList) {
        QCOMPARE(Genres::name(entry.number), QString::fromLatin1(entry.name));
        QCOMPARE(Genres::lookup(Genres::name(entry.number)), std::optional<int>(entry.number));
    }
}

// A genre the table does not know is shown by its standard name but must never
// turn into a table number when saved untouched.
void GenresTest::nameOutsideTheTableLooksUpNothing() {
    // Numbers outside the table still get their standard names; 255 gets a null text.
    QCOMPARE(Genres::name(59), QString("Gangsta"));
    QCOMPARE(Genres::name(80), QString("Folk"));
    QCOMPARE(Genres::name(255), QString());
    // Every name from 80 to 255 looks up nothing, and so does 59's "Gangsta", so none of them
    // becomes a table number on save.
    for (int number = 80; number <= 255; ++number)
        QVERIFY2(!Genres::lookup(Genres::name(number)), qPrintable(Genres::name(number)));
    QVERIFY(!Genres::lookup(Genres::name(59)));
}

QTEST_GUILESS_MAIN(GenresTest)
#include "GenresTest.moc"
