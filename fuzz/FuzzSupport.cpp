/*
 * Gives every fuzz target one Qt core application and one temporary folder per process, created on
 * first use and shared by every call. The folder serves as HOME and as the XDG config and data
 * location, and it holds each input written to disk. Targets call startFuzzApplication first,
 * write inputs with inputFile, and wait on asynchronous components with runUntil.
 */
#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>

namespace {
QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}
} // namespace

void startFuzzApplication() {
    // These are static because QCoreApplication keeps argc and argv by reference, so they must
    // outlive it.
    static int argc = 1;
    static char name[] = "quelta-fuzz";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance())
        return;
    static QCoreApplication app(argc, argv);
    qputenv("HOME", QFile::encodeName(folder().path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder().filePath(".config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder().filePath(".local/share")));
}

QString scratchPath(const QString& name) {
    return folder().filePath(name);
}

QString inputFile(const uint8_t* data, size_t size, const QString& name) {
    const QString path = scratchPath(name);
    QFile file(path);
    // Truncating lets each run overwrite the previous input of the same name, and a short write
    // counts as a failure.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) !=
            static_cast<qint64>(size))
        throw std::runtime_error("cannot write the fuzz input");
    return path;
}

void runUntil(const std::function<bool()>& done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
