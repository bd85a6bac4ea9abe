/*
 * Holds the genre names the tag editors show, each paired with an ID3v1 genre number, and maps
 * between names and numbers by linear search. boxNames() lists the table in its order; lookup()
 * searches the table before the second names, so a table name wins; number() also takes plain
 * numbers and TagLib's standard ID3v1 names; name() goes from number to the table's name, falling
 * back on TagLib.
 */
#include "core/tags/Genres.h"

#include <array>
#include <taglib/id3v1genres.h>

namespace Genres {

namespace {

struct Entry {
    const char* name;
    int number;
};

// Box order. Spellings such as "Abient" and "Sounthern Rock" are the names
// the boxes show and the lookup takes; they are not to be corrected.
constexpr std::array<Entry, 79> Table{{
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
}};

// Accepted by the lookup, never shown.
constexpr std::array<Entry, 5> SecondNames{{
    {"Caberet", 65},
    {"New Wavw", 66},
    {"Pyschadelic", 67},
    {"Showtunes", 69},
    {"Southern Rock", 56},
}};

// Linear scan in table order; the first entry whose name matches wins.
template <std::size_t N>
std::optional<int> find(const std::array<Entry, N>& entries, const QString& text,
                        Qt::CaseSensitivity cs) {
    for (const Entry& entry : entries)
        if (text.compare(QLatin1String(entry.name), cs) == 0)
            return entry.number;
    return std::nullopt;
}

} // namespace

const QStringList& boxNames() {
    // Built on the first call; the local static is initialised once, and every call returns the
    // same list.
    static const QStringList names = [] {
        QStringList list;
        for (const Entry& entry : Table)
            list.append(QString::fromLatin1(entry.name));
        return list;
    }();
    return names;
}

std::optional<int> lookup(const QString& text, Qt::CaseSensitivity cs) {
    if (const auto number = find(Table, text, cs))
        return number;
    return find(SecondNames, text, cs);
}

std::optional<int> number(const QString& text) {
    bool isNumber = false;
    const int value = text.toInt(&isNumber);
    // A number counts only with no blanks around it: " 12" is not taken as 12.
    if (isNumber && value >= 0 && value <= 255 && text.trimmed() == text)
        return value;
    if (const auto known = lookup(text, Qt::CaseInsensitive))
        return known;
    // Numbers 0 to 254 are tried through name(), which gives the table's spelling where there is
    // one and TagLib's otherwise; numbers without a name give empty text, which is skipped so that
    // empty input matches nothing.
    for (int standard = 0; standard < 255; ++standard) {
        const QString standardName = name(standard);
        if (!standardName.isEmpty() && text.compare(standardName, Qt::CaseInsensitive) == 0)
            return standard;
    }
    return std::nullopt;
}

QString name(int number) {
    // The table comes first, so a number in it shows the box's spelling even where TagLib's
    // standard name differs.
    for (const Entry& entry : Table)
        if (entry.number == number)
            return QString::fromLatin1(entry.name);
    return QString::fromStdWString(TagLib::ID3v1::genre(number).toWString());
}

} // namespace Genres
