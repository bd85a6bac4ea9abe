#include "core/net/Catalogue.h"

#include "core/ComponentError.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace Catalogue {

QString address() {
    const QString configured = QSettings().value(QStringLiteral("catalogue/url")).toString();
    if (!configured.isEmpty())
        return configured;
    const QString fromEnvironment = qEnvironmentVariable("QUELTA_CATALOGUE_URL");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QString::fromLatin1(DefaultAddress);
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
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size() ||
        !file.commit())
        throw ComponentError(QStringLiteral("Cannot store the catalogue in \"%1\": %2")
                                 .arg(path, file.errorString()));
}

} // namespace Catalogue
