#include "core/RegularFile.h"

#include "core/ComponentError.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>

namespace {
namespace fs = std::filesystem;

const char* whyNotRegular(fs::file_type type) {
    switch (type) {
    case fs::file_type::not_found:
        return "no such file.";
    case fs::file_type::directory:
        return "it is a folder, not a file.";
    case fs::file_type::fifo:
        return "it is a named pipe, not a file.";
    case fs::file_type::block:
    case fs::file_type::character:
        return "it is a device, not a file.";
    case fs::file_type::socket:
        return "it is a socket, not a file.";
    default:
        return "it is not a regular file.";
    }
}
} // namespace

void requireRegularFile(const QString& path) {
    if (path.isEmpty())
        throw ComponentError(QStringLiteral("No file was given."));
    std::error_code error;
    const fs::file_type type = fs::status(QFileInfo(path).filesystemFilePath(), error).type();
    if (type != fs::file_type::regular)
        throw ComponentError(
            QStringLiteral("Cannot read \"%1\": %2").arg(path, QLatin1String(whyNotRegular(type))));
}

void openRegularFile(QFile& file) {
    requireRegularFile(file.fileName());
    if (!file.open(QIODevice::ReadOnly))
        throw ComponentError(
            QStringLiteral("Cannot read \"%1\": %2").arg(file.fileName(), file.errorString()));
}
