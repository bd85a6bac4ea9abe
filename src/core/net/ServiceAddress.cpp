#include "core/net/ServiceAddress.h"

#include <QSettings>

QString serviceAddress(const QString& setting, const char* variable, const QString& fallback) {
    const QString configured = QSettings().value(setting).toString();
    if (!configured.isEmpty())
        return configured;
    const QString fromEnvironment = qEnvironmentVariable(variable);
    return fromEnvironment.isEmpty() ? fallback : fromEnvironment;
}
