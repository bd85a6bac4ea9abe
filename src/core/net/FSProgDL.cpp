#include "core/net/FSProgDL.h"

#include "core/ComponentError.h"

namespace {
constexpr int ProgressIntervalMs = 100;

// Qt reports ENOSPC as a resource error; any other failure with the system's text.
QString cannotWrite(const QString& path, const QFileDevice& file) {
    return QStringLiteral("Cannot write \"%1\": %2")
        .arg(path, file.error() == QFileDevice::ResourceError ? QStringLiteral("the disk is full.")
                                                              : file.errorString());
}
} // namespace

FSProgDL::FSProgDL(QObject* parent) : QObject(parent) {
    pendingProgress_.setSingleShot(true);
    connect(&pendingProgress_, &QTimer::timeout, this, &FSProgDL::emitProgress);
    connect(&get_, &HttpGet::received, this, &FSProgDL::write);
    connect(&get_, &HttpGet::completed, this, &FSProgDL::complete);
    connect(&get_, &HttpGet::failed, this, [this](const QString& reason) {
        pendingProgress_.stop();
        file_.reset(); // never committed: the temporary file goes
        emit downloadFailed(reason);
    });
}

FSProgDL::~FSProgDL() {
    cancel();
}

qint64 FSProgDL::totalBytes() const {
    return complete_ ? get_.bytesReceived() : get_.totalBytes();
}

void FSProgDL::startDownload(const QString& address) {
    const QUrl url = HttpGet::webAddress(address);
    if (targetFile_.isEmpty())
        throw ComponentError(QStringLiteral("No file was given to download into."));
    auto file = std::make_unique<QSaveFile>(targetFile_);
    // Unbuffered, so that a write fails at once with the system's reason
    // instead of later in a flush that reports none.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw ComponentError(cannotWrite(targetFile_, *file));
    cancel();
    file_ = std::move(file);
    startedTarget_ = targetFile_;
    complete_ = false;
    sinceProgress_.invalidate();
    get_.start(url);
}

void FSProgDL::cancel() {
    get_.cancel();
    pendingProgress_.stop();
    file_.reset();
}

// Written here, as it arrives, so that no more than the read buffer is held.
// A short write is followed by another, which fails with the system's reason.
void FSProgDL::write(const QByteArray& data) {
    for (qsizetype at = 0; at < data.size();) {
        const qint64 written = file_->write(data.constData() + at, data.size() - at);
        if (written <= 0)
            return get_.fail(cannotWrite(file_->fileName(), *file_));
        at += written;
    }
    reportProgress();
}

void FSProgDL::complete() {
    pendingProgress_.stop();
    const bool stored = file_->commit();
    const QString failure = cannotWrite(file_->fileName(), *file_);
    file_.reset();
    if (!stored)
        return emit downloadFailed(failure);
    complete_ = true;
    emit downloadProgress();
    emit downloadComplete();
}

// QNetworkReply's own progress signal is held back after each report and not
// sent at all while the data stops, so the counts are reported from here.
void FSProgDL::reportProgress() {
    if (!sinceProgress_.isValid() || sinceProgress_.elapsed() >= ProgressIntervalMs)
        emitProgress();
    else if (!pendingProgress_.isActive())
        pendingProgress_.start(ProgressIntervalMs - int(sinceProgress_.elapsed()));
}

void FSProgDL::emitProgress() {
    pendingProgress_.stop();
    sinceProgress_.restart();
    emit downloadProgress();
}
