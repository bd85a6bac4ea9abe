#pragma once

#include "core/net/HttpGet.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSaveFile>
#include <QString>
#include <QTimer>
#include <memory>

// The file downloader: one web address into the file named by targetFile(),
// with progress. The data is written as it arrives into a temporary file
// beside the target, which takes the target's name only once the whole body
// has arrived; a failure, a cancel or a newer download leaves nothing under
// that name, and an older file of that name as it was.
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
    void setInactivityLimit(std::chrono::milliseconds limit) { get_.setInactivityLimit(limit); }

    // Downloads `address` into targetFile(). A refused address or an
    // unwritable target throws ComponentError before anything is requested,
    // and a running download goes on; otherwise the running one is stopped
    // and its data dropped before this one starts.
    void startDownload(const QString& address);
    // Stops the running download and drops its data; nothing is reported.
    void cancel();

    bool isRunning() const { return get_.isRunning(); }
    // Whether the last failure was a refused redirect (see HttpGet).
    bool refusedAddress() const { return get_.refusedAddress(); }
    qint64 bytesReceived() const { return get_.bytesReceived(); }
    // The size of the file; -1 while the server has not declared it (known
    // once the download is complete).
    qint64 totalBytes() const;

  signals:
    // While data arrives (at most every 100 ms) and once more at the end.
    void downloadProgress();
    void downloadComplete();
    void downloadFailed(const QString& reason);

  private:
    void write(const QByteArray& data);
    void complete();
    void reportProgress();
    void emitProgress();

    HttpGet get_;
    std::unique_ptr<QSaveFile> file_;
    QString targetFile_;
    QString startedTarget_;
    bool complete_ = false;
    QElapsedTimer sinceProgress_;
    QTimer pendingProgress_;
};
