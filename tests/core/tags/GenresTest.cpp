#include "core/tags/Genres.h"

#include <QSet>
#include <QTest>
#include <algorithm>

// The genre boxes' list in its order, as the users know it, spellings included.
struct Shown {
    const char* name;
    int number;
};
constexpr Shown BoxList[] = {
    {"Acid", 34},
    {"Acid Jazz", 74},
    {"Acid Punk", 73},
    {"Alternative", 20},
    {"AlternRock", 40},
    {"Abient", 26},
    {"Bass", 41},
    {"Blues", 0},
    {"Cabaret", 65},
    {"Christian Rap", 61},
    {"Classic Rock", 1},
    {"Classical", 32},
    {"Comedy", 57},
    {"Country", 2},
    {"Cult", 58},
    {"Dance", 3},
    {"Darkwave", 50},
    {"Death Metal", 22},
    {"Disco", 4},
    {"Dream", 55},
    {"Electronic", 52},
    {"Ethnic", 48},
    {"Euro-Techno", 25},
    {"Euro-Dance", 54},
    {"Funk", 5},
    {"Fusion", 30},
    {"Game", 36},
    {"Gospel", 38},
    {"Gothic", 49},
    {"Grunge", 6},
    {"Hard-Rock", 79},
    {"Hip-Hop", 7},
    {"House", 35},
    {"Industrial", 19},
    {"Instrumental", 33},
    {"Instrumental Pop", 46},
    {"Instrumental Rock", 47},
    {"Jazz", 8},
    {"Jazz+Funk", 29},
    {"Jungle", 63},
    {"Lo-Fi", 71},
    {"Meditative", 45},
    {"Metal", 9},
    {"Musical", 77},
    {"Native American", 64},
    {"New Age", 10},
    {"New Wave", 66},
    {"Noise", 39},
    {"Oldies", 11},
    {"Other", 12},
    {"Polka", 75},
    {"Pop", 13},
    {"Pop-Folk", 53},
    {"Pop-Funk", 62},
    {"Pranks", 23},
    {"Psychadelic", 67},
    {"Punk", 43},
    {"R&B", 14},
    {"Rap", 15},
    {"Rave", 68},
    {"Raggae", 16},
    {"Retro", 76},
    {"Rock", 17},
    {"Rock & Roll", 78},
    {"Show Tunes", 69},
    {"Ska", 21},
    {"Soul", 42},
    {"Soundclip", 37},
    {"SoundTrack", 24},
    {"Sounthern Rock", 56},
    {"Space", 44},
    {"Techno", 18},
    {"Techno-Industrial", 51},
    {"Top 40", 60},
    {"Trailer", 70},
    {"Trance", 31},
    {"Tribal", 72},
    {"Trip-Hop", 27},
    {"Vocal", 28},
};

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

    for (const Shown& entry : BoxList)
        QTest::newRow(entry.name) << QString::fromLatin1(entry.name) << entry.number;
    QTest::newRow("second name Caberet") << "Caberet" << 65;
    QTest::newRow("second name New Wavw") << "New Wavw" << 66;
    QTest::newRow("second name Pyschadelic") << "Pyschadelic" << 67;
    QTest::newRow("second name Showtunes") << "Showtunes" << 69;
    QTest::newRow("second name Southern Rock") << "Southern Rock" << 56;
    QTest::newRow("lower case") << "rock" << -1;
    QTest::newRow("trailing blank") << "Rock " << -1;
    QTest::newRow("leading blank") << " Rock" << -1;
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
    for (const Shown& entry : BoxList) {
        QCOMPARE(Genres::name(entry.number), QString::fromLatin1(entry.name));
        QCOMPARE(Genres::lookup(Genres::name(entry.number)), std::optional<int>(entry.number));
    }
}

// A genre the table does not know is shown by its standard name but must never
// turn into a table number when saved untouched.
void GenresTest::nameOutsideTheTableLooksUpNothing() {
    QCOMPARE(Genres::name(59), QString("Gangsta"));
    QCOMPARE(Genres::name(80), QString("Folk"));
    QCOMPARE(Genres::name(255), QString());
    for (int number = 80; number <= 255; ++number)
        QVERIFY2(!Genres::lookup(Genres::name(number)), qPrintable(Genres::name(number)));
    QVERIFY(!Genres::lookup(Genres::name(59)));
}

QTEST_GUILESS_MAIN(GenresTest)
#include "GenresTest.moc"
