/*
 * Resolves a service address by precedence: a non-empty setting, then a non-empty environment
 * variable, then the built-in default.
 */
#include "core/net/ServiceAddress.h"

#include <QSettings>

QString serviceAddress(const QString& key, const char* variable, const char* builtIn) {
    const QString configured = QSettings().value(key).toString();
    if (!configured.isEmpty())
        return configured;
    const QString fromEnvironment = qEnvironmentVariable(variable);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QString::fromLatin1(builtIn);
}
