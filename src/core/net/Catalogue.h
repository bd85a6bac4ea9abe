#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One file the catalogue offers: the n-th of its latest files or of its picks.
struct CatalogueEntry {
    QString key;     // "Name1" to "Name5" for the latest files, "Pick1" to "Pick20" for the picks
    QString section; // "Latest" or "picks"
    int number = 0;  // within its section
    QString name;
    QString address;
};

// Where the download catalogue comes from and where its local copy lives.
namespace Catalogue {

// The address used when neither the setting nor the environment names one:
// our download server, over https.
inline constexpr auto DefaultAddress = "https://downloads.quelta.example/MP3s.ini";

// The setting "catalogue/url", else the environment variable
// QUELTA_CATALOGUE_URL, else DefaultAddress.
QString address();

// The application data folder + "/MP3s.ini".
QString localCopyPath();

// Replaces the file at `path` with exactly `document`, atomically: a reader
// sees either the older copy or the new one, never a mix. Creates the folder
// when it is missing; throws ComponentError when the copy cannot be stored.
void store(const QByteArray& document, const QString& path);

inline constexpr int LatestCount = 5;
inline constexpr int PickCount = 20;

// The 25 entries of the local copy at `path`, the latest files first, each
// one whether or not the copy names it (a missing key gives an empty text); no
// copy gives 25 empty entries. Throws ComponentError when `path` is not a
// regular file or cannot be read.
QList<CatalogueEntry> readEntries(const QString& path);

// The file name a download of `entry` is offered under: the last part of its
// address, else its name with ".mp3" ("/" as "-").
QString downloadName(const CatalogueEntry& entry);

} // namespace Catalogue
