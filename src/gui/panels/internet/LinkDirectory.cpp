/*
 * Keeps the link directory as one constant table that serves both for filling the tree and for
 * finding a clicked key's address, so each caption sits beside its address. fill adds the rows in
 * table order through TreeNodes::add, and address scans the same rows by key.
 */
#include "gui/panels/internet/LinkDirectory.h"

#include "gui/panels/internet/TreeNodes.h"

#include <QTreeWidget>

namespace LinkDirectory {

namespace {

using TreeNodes::Relationship;

// One row of the table: relative and relationship tell TreeNodes::add where to place the node, and
// key is what the selection and the address lookup go by.
struct Node {
    // An empty relative pairs with Relationship::Last, which appends the node at the top level.
    const char* relative; // "" for a category at the top level
    Relationship relationship;
    // Keys are distinct across the table, so a lookup by key finds at most one row.
    const char* key;
    const char* caption;
    // An empty address makes address() return an empty QUrl, which the links panel treats as
    // nothing to open.
    const char* address; // "" when the node opens nothing
};

// The sites whose names are fixed no longer exist; their archived copies stand in.
constexpr Node nodes[] = {
    {"", Relationship::Last, "Gen", "General Links", ""},
    {"Gen", Relationship::Child, "New1", "AllMusic", "https://www.allmusic.com/"},
    {"New1", Relationship::Next, "New2", "MP3 Place",
     "https://web.archive.org/web/2000/http://www.mp3place.com/"},
    {"New2", Relationship::Next, "New3", "MPEG3",
     "https://web.archive.org/web/2000/http://www.mpeg3.com/"},
    {"New3", Relationship::Next, "New4", "Internet Archive Audio",
     "https://archive.org/details/audio"},
    {"New4", Relationship::Next, "New5", "Free Music Archive", "https://freemusicarchive.org/"},
    {"New5", Relationship::Next, "New6", "Music 4 Free",
     "https://web.archive.org/web/2000/http://www.music4free.com/"},
    {"New6", Relationship::Next, "New7", "Station3",
     "https://web.archive.org/web/2000/http://www.station3.com/"},
    {"", Relationship::Last, "S", "MP3 Search Engines", ""},
    {"S", Relationship::Child, "S1", "Audiogalaxy",
     "https://web.archive.org/web/2001/http://www.audiogalaxy.com/"},
    {"S1", Relationship::Next, "S2", "Kermit",
     "https://web.archive.org/web/2000/http://www.kermit.com/"},
    {"S2", Relationship::Next, "S3", "2Look4",
     "https://web.archive.org/web/2000/http://www.2look4.com/"},
    {"S3", Relationship::Next, "S4", "AudioFind",
     "https://web.archive.org/web/2000/http://www.audiofind.com/"},
    {"S4", Relationship::Next, "S5", "Palavista",
     "https://web.archive.org/web/2000/http://www.palavista.com/"},
    {"", Relationship::Last, "B", "Worthy Band Sites", ""},
    {"B", Relationship::Child, "B2", "Project X",
     "https://web.archive.org/web/2000/http://www.projectx.com/"},
    {"B2", Relationship::Next, "B4", "JBoom Techno Music", ""},
    {"B4", Relationship::Next, "B5", "Numbskull    *Must See*", ""},
    {"", Relationship::Last, "P", "Staff Picks  You may be offended - you've been warned", ""},
    {"P", Relationship::Child, "StaffA", "Ana's Picks", ""},
    {"StaffA", Relationship::Child, "StaffA1", "Bandcamp", "https://bandcamp.com/"},
    {"StaffA1", Relationship::Next, "StaffA2", "Discogs", "https://www.discogs.com/"},
    {"StaffA2", Relationship::Next, "StaffA3", "MusicBrainz", "https://musicbrainz.org/"},
    {"P", Relationship::Child, "StaffB", "Ben's Pick's", ""},
    {"StaffB", Relationship::Child, "StaffB1", "Jamendo", "https://www.jamendo.com/"},
    {"StaffB1", Relationship::Next, "StaffB2", "SoundCloud", "https://soundcloud.com/"},
    {"StaffB2", Relationship::Next, "StaffB3", "Last.fm", "https://www.last.fm/"},
    {"P", Relationship::Child, "StaffC", "Carla's Picks", ""},
    {"StaffC", Relationship::Child, "StaffC1", "Pitchfork", "https://pitchfork.com/"},
    {"StaffC1", Relationship::Next, "StaffC2", "NPR Music", "https://www.npr.org/music/"},
    {"StaffC2", Relationship::Next, "StaffC3", "Rate Your Music", "https://rateyourmusic.com/"},
};

} // namespace

// Order matters, since each row's relative must already be in the tree or add throws. A Next row
// goes directly after its relative, so "New1" to "New7" keep table order. The three Child rows
// under "P" stay in table order because each is appended as the last child.
void fill(QTreeWidget& tree) {
    for (const Node& node : nodes)
        TreeNodes::add(tree, QString::fromLatin1(node.relative), node.relationship,
                       QString::fromLatin1(node.key), QString::fromLatin1(node.caption));
}

QUrl address(const QString& key) {
    // A linear scan over all 31 rows that stops at the first matching key.
    for (const Node& node : nodes)
        if (key == QLatin1String(node.key))
            return QUrl(QString::fromLatin1(node.address));
    // An unknown or empty key, such as the one read when nothing is selected, gives an empty QUrl.
    return {};
}

} // namespace LinkDirectory
