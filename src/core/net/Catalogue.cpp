/*
 * Supplies the catalogue's address and the path of its local copy, stores a fetched copy in one
 * step, reads the copy's entries and picks the file name a download is saved under. store writes
 * through QSaveFile, so the file at `path` changes only when commit succeeds. readEntries reads
 * one name and one address per number from each section with IniReader, the latest files first and
 * then the picks.
 */
#include "core/net/Catalogue.h"

#include "core/ComponentError.h"
#include "core/net/IniReader.h"
#include "core/net/ServiceAddress.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace Catalogue {

QString address() {
    return serviceAddress(QStringLiteral("catalogue/url"), "QUELTA_CATALOGUE_URL", DefaultAddress);
}

QString localCopyPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/MP3s.ini");
}

void store(const QByteArray& document, const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw ComponentError(QStringLiteral("Cannot create the folder \"%1\".").arg(folder));
    QSaveFile file(path);
    // A short write or a failed commit leaves any older copy in place, because QSaveFile renames
    // its temporary file only on commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size() ||
        !file.commit())
        throw ComponentError(QStringLiteral("Cannot store the catalogue in \"%1\": %2")
                                 .arg(path, file.errorString()));
}

QList<CatalogueEntry> readEntries(const QString& path) {
    const IniReader reader;
    QList<CatalogueEntry> entries;
    const auto add = [&](const char* keyWord, const QString& section, int count) {
        for (int n = 1; n <= count; ++n) {
            const QString number = QString::number(n);
            // Whatever the key word, the keys read are "NameN" and "URLN": the third pick gets the
            // key "Pick3" but reads Name3 and URL3 from "picks".
            entries.append({QLatin1String(keyWord) + number, section, n,
                            reader.readValue(path, section, QStringLiteral("Name") + number),
                            reader.readValue(path, section, QStringLiteral("URL") + number)});
        }
    };
    add("Name", QStringLiteral("Latest"), LatestCount);
    add("Pick", QStringLiteral("picks"), PickCount);
    return entries;
}

QString downloadName(const CatalogueEntry& entry) {
    const QString name = QUrl(entry.address.trimmed()).fileName();
    // An address ending in "/" gives an empty file name, so an entry named "A/B" is offered as
    // "A-B.mp3".
    if (name.isEmpty() || name == u"." || name == u"..")
        return QString(entry.name).replace(u'/', u'-') + QStringLiteral(".mp3");
    return name;
}

} // namespace Catalogue
