/*
 * Builds the numbered list of CD sources, drives first and then CUE sheets, and resolves what a
 * user types to one of them. Sheets are compared by fileKey, so a sheet reached by two paths is
 * listed once, and each source is appended only at the end of the list, so later additions never
 * shift earlier numbers.
 */
#include "core/cd/CdSources.h"

#include "core/ComponentError.h"
#include "core/RegularFile.h"
#include "core/cd/CdioDisc.h"
#include "core/cd/DiscImageFolder.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Two names of one file count once; a missing file is known by its absolute path.
QString fileKey(const QString& path) {
    const QFileInfo file(path);
    // canonicalFilePath is empty when the file does not exist; the absolute path is then used as
    // the key.
    const QString canonical = file.canonicalFilePath();
    return canonical.isEmpty() ? file.absoluteFilePath() : canonical;
}

CdSource imageSource(const QString& cue) {
    const QFileInfo file(cue);
    return {file.absoluteFilePath(), QStringLiteral("Disc image: ") + file.fileName(), true};
}
} // namespace

void addImageSource(QList<CdSource>& sources, const QString& cue) {
    const QString key = fileKey(cue);
    // Only image entries are compared, so a drive's device path never blocks a sheet.
    for (const CdSource& source : std::as_const(sources))
        if (source.image && fileKey(source.source) == key)
            return;
    sources.append(imageSource(cue));
}

QList<CdSource> listCdSources(const QStringList& addedImages) {
    QList<CdSource> sources;
    for (const CdDriveInfo& drive : machineCdDrives())
        sources.append({drive.device, drive.name, false});
    const QDir folder(discImageFolder());
    for (const QFileInfo& cue :
         folder.entryInfoList({QStringLiteral("*.cue")}, QDir::Files, QDir::Name))
        addImageSource(sources, cue.filePath());
    // Empty parts of the variable, as in "a.cue::b.cue", are skipped.
    for (const QString& cue :
         qEnvironmentVariable("QUELTA_CD_IMAGES").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        addImageSource(sources, cue);
    for (const QString& cue : addedImages)
        addImageSource(sources, cue);
    return sources;
}

CdSource findCdSource(const QList<CdSource>& sources, const QString& name) {
    bool isNumber = false;
    const int number = name.toInt(&isNumber);
    // Any name that parses as an integer is taken as a number, never as a path; 0, or any number
    // past the list's size, throws.
    if (isNumber) {
        if (number < 1 || number > sources.size())
            throw ComponentError(
                QStringLiteral("There is no drive %1; `quelta cd drives` lists %2.")
                    .arg(number)
                    .arg(sources.size()));
        return sources[number - 1];
    }
    // Only listed drives match by device path; a sheet is found by the .cue check below, whether
    // it is listed or not.
    for (const CdSource& source : sources)
        if (!source.image && source.source == name)
            return source;
    if (name.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive)) {
        // The sheet need not be in `sources`; requireRegularFile checks it before it is described.
        requireRegularFile(name);
        return imageSource(name);
    }
    throw ComponentError(
        QStringLiteral("\"%1\" is neither a drive's number or device nor a CUE sheet.").arg(name));
}
