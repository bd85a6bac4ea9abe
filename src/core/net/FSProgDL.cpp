#include "core/net/FSProgDL.h"

#include "core/ComponentError.h"

#include <QElapsedTimer>
#include <QSaveFile>
#include <QTimer>
#include <memory>

namespace {
constexpr int ProgressIntervalMs = 100;

// Qt reports ENOSPC as a resource error; any other failure with the system's text.
QString cannotWrite(const QString& path, const QFileDevice& file) {
    return QStringLiteral("Cannot write \"%1\": %2")
        .arg(path, file.error() == QFileDevice::ResourceError ? QStringLiteral("the disk is full.")
                                                              : file.errorString());
}
} // namespace

// One download at a time, on the transfer thread: the request, the file and
// the pace of the progress reports. What it reports is queued to the owner's
// thread with the number of the download it is about.
class FSProgDL::Transfer {
  public:
    explicit Transfer(FSProgDL& owner) : owner_(owner) {
        pendingProgress_.setSingleShot(true);
        QObject::connect(&pendingProgress_, &QTimer::timeout, &get_, [this] { emitProgress(); });
        QObject::connect(&get_, &HttpGet::received, &get_,
                         [this](const QByteArray& data) { write(data); });
        QObject::connect(&get_, &HttpGet::completed, &get_, [this] { complete(); });
        QObject::connect(&get_, &HttpGet::failed, &get_,
                         [this](const QString& reason) { fail(reason); });
    }

    void start(quint64 download, const QUrl& url, std::unique_ptr<QSaveFile> file,
               std::chrono::milliseconds inactivityLimit) {
        cancel();
        download_ = download;
        file_ = std::move(file);
        sinceProgress_.invalidate();
        get_.setInactivityLimit(inactivityLimit);
        get_.start(url);
    }

    void cancel() {
        get_.cancel();
        pendingProgress_.stop();
        file_.reset(); // never committed: the temporary file goes
    }

  private:
    template <typename Report> void tell(Report report) {
        QMetaObject::invokeMethod(&owner_, std::move(report), Qt::QueuedConnection);
    }

    // Written here, as it arrives, so that no more than the read buffer is
    // held. A short write is followed by another, which fails with the
    // system's reason.
    void write(const QByteArray& data) {
        for (qsizetype at = 0; at < data.size();) {
            const qint64 written = file_->write(data.constData() + at, data.size() - at);
            if (written <= 0)
                return get_.fail(cannotWrite(file_->fileName(), *file_));
            at += written;
        }
        reportProgress();
    }

    void complete() {
        pendingProgress_.stop();
        const bool stored = file_->commit();
        const QString failure = cannotWrite(file_->fileName(), *file_);
        file_.reset();
        if (!stored)
            return fail(failure);
        tell([&owner = owner_, download = download_, size = get_.bytesReceived()] {
            owner.completed(download, size);
        });
    }

    void fail(const QString& reason) {
        cancel();
        tell([&owner = owner_, download = download_, reason, refused = get_.refusedAddress()] {
            owner.failed(download, reason, refused);
        });
    }

    // Reported from here, at most every ProgressIntervalMs, the last count
    // never held back for long.
    void reportProgress() {
        if (!sinceProgress_.isValid() || sinceProgress_.elapsed() >= ProgressIntervalMs)
            emitProgress();
        else if (!pendingProgress_.isActive())
            pendingProgress_.start(ProgressIntervalMs - int(sinceProgress_.elapsed()));
    }

    void emitProgress() {
        pendingProgress_.stop();
        sinceProgress_.restart();
        tell([&owner = owner_, download = download_, received = get_.bytesReceived(),
              total = get_.totalBytes()] { owner.progressed(download, received, total); });
    }

    FSProgDL& owner_;
    HttpGet get_;
    std::unique_ptr<QSaveFile> file_;
    quint64 download_ = 0;
    QElapsedTimer sinceProgress_;
    QTimer pendingProgress_;
};

namespace {
// Runs `work` on the thread of `context` and waits for it to end.
template <typename Work> void await(QObject& context, Work work) {
    QMetaObject::invokeMethod(&context, std::move(work), Qt::BlockingQueuedConnection);
}
} // namespace

FSProgDL::FSProgDL(QObject* parent) : QObject(parent) {
    thread_.setObjectName(QStringLiteral("Download"));
    onThread_.moveToThread(&thread_);
    thread_.start();
    await(onThread_, [this] { transfer_ = std::make_unique<Transfer>(*this); });
}

FSProgDL::~FSProgDL() {
    await(onThread_, [this] { transfer_.reset(); });
    thread_.quit();
    thread_.wait();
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
    file->moveToThread(&thread_);
    startedTarget_ = targetFile_;
    running_ = true;
    refusedAddress_ = false;
    received_ = 0;
    total_ = -1;
    QMetaObject::invokeMethod(
        &onThread_,
        [this, download = ++download_, url, file = file.release(), limit = inactivityLimit_] {
            transfer_->start(download, url, std::unique_ptr<QSaveFile>(file), limit);
        },
        Qt::QueuedConnection);
}

void FSProgDL::cancel() {
    if (!running_)
        return;
    running_ = false;
    await(onThread_, [this] { transfer_->cancel(); });
}

void FSProgDL::progressed(quint64 download, qint64 received, qint64 total) {
    if (!isCurrent(download))
        return;
    received_ = received;
    total_ = total;
    emit downloadProgress();
}

void FSProgDL::completed(quint64 download, qint64 size) {
    if (!isCurrent(download))
        return;
    running_ = false;
    received_ = total_ = size;
    emit downloadProgress();
    emit downloadComplete();
}

void FSProgDL::failed(quint64 download, const QString& reason, bool refusedAddress) {
    if (!isCurrent(download))
        return;
    running_ = false;
    refusedAddress_ = refusedAddress;
    emit downloadFailed(reason);
}
