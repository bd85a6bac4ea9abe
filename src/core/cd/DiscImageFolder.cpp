#include "core/cd/DiscImageFolder.h"

#include <QSettings>
#include <QStandardPaths>

// Looked up in the default QSettings on every call, so a changed setting counts from the next call
// on.
QString discImageFolder() {
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    return QSettings()
        .value(QStringLiteral("cd/imageFolder"), music + QStringLiteral("/Quelta Pro discs"))
        .toString();
}
