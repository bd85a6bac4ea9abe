#pragma once

#include "core/net/HttpGet.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <chrono>
#include <memory>

// The file downloader: one web address into the file named by targetFile(),
// with progress. The data is written as it arrives into a temporary file
// beside the target, which takes the target's name only once the whole body
// has arrived; a failure, a cancel or a newer download leaves nothing under
// that name, and an older file of that name as it was.
//
// The transfer, its writes and the final flush run on a thread of the
// downloader's own, so that the thread that owns it (the window's) only sees
// progress at most every 100 ms and the end, and a slow disk slows the
// server, never the window.
class FSProgDL : public QObject {
    Q_OBJECT
  public:
    explicit FSProgDL(QObject* parent = nullptr);
    ~FSProgDL() override;

    void setTargetFile(const QString& path) { targetFile_ = path; }
    const QString& targetFile() const { return targetFile_; }
    // The target of the download started last: the file that its progress
    // and its failure are about, whatever targetFile() says by now.
    const QString& startedTarget() const { return startedTarget_; }
    // For downloads started after this call.
    void setInactivityLimit(std::chrono::milliseconds limit) { inactivityLimit_ = limit; }

    // Downloads `address` into targetFile(). A refused address or an
    // unwritable target throws ComponentError before anything is requested,
    // and a running download goes on; otherwise the running one is stopped
    // and its data dropped before this one starts.
    void startDownload(const QString& address);
    // Stops the running download and drops its data before it returns;
    // nothing more is reported about it.
    void cancel();

    bool isRunning() const { return running_; }
    // Whether the last failure was a refused redirect (see HttpGet).
    bool refusedAddress() const { return refusedAddress_; }
    // The counts as of the last downloadProgress().
    qint64 bytesReceived() const { return received_; }
    // The size of the file; -1 while the server has not declared it (known
    // once the download is complete).
    qint64 totalBytes() const { return total_; }

  signals:
    // While data arrives (at most every 100 ms) and once more at the end.
    void downloadProgress();
    void downloadComplete();
    void downloadFailed(const QString& reason);

  private:
    class Transfer;
    // What the transfer thread reports, delivered on the owner's thread.
    void progressed(quint64 download, qint64 received, qint64 total);
    void completed(quint64 download, qint64 size);
    void failed(quint64 download, const QString& reason, bool refusedAddress);
    bool isCurrent(quint64 download) const { return running_ && download == download_; }

    QThread thread_;
    QObject onThread_;                   // lives on thread_: the receiver of the work sent there
    std::unique_ptr<Transfer> transfer_; // made, used and destroyed on thread_
    quint64 download_ = 0;               // numbers the downloads; reports of older ones are dropped
    QString targetFile_;
    QString startedTarget_;
    std::chrono::milliseconds inactivityLimit_ = HttpGet::DefaultInactivityLimit;
    bool running_ = false;
    bool refusedAddress_ = false;
    qint64 received_ = 0;
    qint64 total_ = -1;
};
