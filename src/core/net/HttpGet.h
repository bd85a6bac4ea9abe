#pragma once

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <chrono>

// One HTTP GET at a time, on its own QNetworkAccessManager, with what Qt does
// not check by itself:
// - only http and https addresses with a host are requested (Qt's get() also
//   opens file: and other addresses), and redirects may only lead to such
//   addresses, never from https down to http;
// - only a 2xx answer is a success: the body of any other (an error page) is
//   never passed on;
// - the body is handed on piece by piece as it arrives, through a read buffer
//   of 256 KiB (Qt's default buffer would keep the whole body in memory);
// - a transfer that receives nothing for the inactivity limit is stopped and
//   reported as such (Qt has no time-out by default);
// - a body shorter or longer than its Content-Length is a failure (Qt 6.4
//   reports some connection resets as success);
// - counts are 64-bit.
// The body is requested without content encoding, so that the bytes counted
// are the bytes of the file and can be compared with Content-Length.
class HttpGet : public QObject {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds DefaultInactivityLimit{30000};
    static constexpr qint64 ReadBufferSize = 256 * 1024;

    explicit HttpGet(QObject* parent = nullptr);
    ~HttpGet() override;

    // `text` as a web address to request; throws ComponentError with the
    // reason when it is empty or not an http or https address with a host.
    static QUrl webAddress(const QString& text);

    void setInactivityLimit(std::chrono::milliseconds limit) { inactivityLimit_ = limit; }

    // Sends the request for `url` (one that webAddress() accepted), dropping
    // a running one first.
    void start(const QUrl& url);
    // Drops the running request; nothing is reported.
    void cancel();
    // Stops the running request and reports `reason` through failed().
    void fail(const QString& reason);

    bool isRunning() const { return reply_ != nullptr; }
    qint64 bytesReceived() const { return received_; }
    qint64 totalBytes() const { return total_; } // the declared length; -1 while unknown

  signals:
    // The next piece of the body. A receiver may call fail() or cancel().
    void received(const QByteArray& data);
    // The whole body has arrived.
    void completed();
    void failed(const QString& reason);

  private:
    void onRedirected(const QUrl& next);
    void onReadyRead();
    void onFinished();
    QString failureReason() const;
    void release();

    QNetworkAccessManager manager_;
    QPointer<QNetworkReply> reply_;
    QUrl current_; // the address requested last, redirects included
    QTimer inactivity_;
    std::chrono::milliseconds inactivityLimit_ = DefaultInactivityLimit;
    qint64 received_ = 0;
    qint64 total_ = -1;
};
