/*
 * Sets QT_NO_THREADED_GLIB to 1 unless the environment already sets it.
 */
#include "core/WorkerDispatcher.h"

#include <QByteArray>
#include <QtGlobal>

void useQtDispatcherInWorkerThreads() {
    if (!qEnvironmentVariableIsSet("QT_NO_THREADED_GLIB"))
        qputenv("QT_NO_THREADED_GLIB", QByteArrayLiteral("1"));
}
