#pragma once

#include <QByteArray>
#include <QString>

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

} // namespace Catalogue
