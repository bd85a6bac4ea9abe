#pragma once

#include "core/net/ContentDecoder.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <memory>

// One HTTP GET at a time, on its own QNetworkAccessManager, with what Qt does
// not check by itself:
// - only http and https addresses with a host are requested (Qt's get() also
//   opens file: and other addresses);
// - redirects are followed by our own loop, each hop a fresh request, so that
//   the status and the length are always those of the final answer (Qt 6.4's
//   own following may deliver a redirect's headers again after the hop): at
//   most MaxRedirects hops, each to such an address, never from https down
//   to http;
// - only a 2xx answer is a success: the body of any other (an error page) is
//   never passed on;
// - the body is handed on in pieces of about 64 KiB as it arrives, through a
//   read buffer of 256 KiB (Qt's default buffer would keep the whole body in
//   memory); over HTTP/2, which ignores it, a stream window of 512 KiB keeps
//   the server's pace near ours;
// - a body the server compressed anyway (gzip, deflate) is passed on decoded;
// - a transfer that receives nothing for the inactivity limit is stopped and
//   reported as such (Qt has no time-out by default);
// - a body shorter or longer than its Content-Length, and an answer with
//   conflicting lengths, are failures (Qt 6.4 reports some connection resets
//   as success and takes the first of two lengths);
// - the proxy follows http_proxy, https_proxy and no_proxy (see ProxyRules.h);
// - counts are 64-bit.
// The body is requested without content encoding, so that the bytes counted
// are the bytes of the file and can be compared with Content-Length.
class HttpGet : public QObject {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds DefaultInactivityLimit{30000};
    static constexpr qint64 ReadBufferSize = 256 * 1024;
    static constexpr qint64 PieceSize = 64 * 1024;
    static constexpr int MaxRedirects = 20;

    explicit HttpGet(QObject* parent = nullptr);
    ~HttpGet() override;

    // `text` as a web address to request; throws ComponentError with the
    // reason when it is empty or not an http or https address with a host.
    static QUrl webAddress(const QString& text);

    void setInactivityLimit(std::chrono::milliseconds limit) { inactivityLimit_ = limit; }
    // Whether a body that ends only with the connection is taken: such an end
    // cannot be told from a cut when Qt reports a reset as a close.
    void setCloseDelimitedAllowed(bool allowed) { closeDelimitedAllowed_ = allowed; }

    // A header sent with every request, redirects included (a User-Agent, say).
    void setRequestHeader(const QByteArray& name, const QByteArray& value);

    // Sends the request for `url` (one that webAddress() accepted), dropping
    // a running one first.
    void start(const QUrl& url);
    // Drops the running request; nothing is reported.
    void cancel();
    // Stops the running request and reports `reason` through failed().
    void fail(const QString& reason);

    bool isRunning() const { return reply_ != nullptr; }
    // Whether the last failure was a redirect that the rules above refuse.
    bool refusedAddress() const { return refusedAddress_; }
    // The HTTP status of the last answer; 0 before one arrived.
    int status() const { return status_; }
    qint64 bytesReceived() const { return received_; }
    // The size of the file as declared; -1 while unknown, and for a
    // compressed body, whose declared length is not the file's.
    qint64 totalBytes() const { return decoder_ ? -1 : declared_; }

  signals:
    // The next piece of the body. A receiver may call fail() or cancel().
    void received(const QByteArray& data);
    // The whole body has arrived.
    void completed();
    void failed(const QString& reason);

  private:
    void send(const QUrl& url);
    void onMetaData();
    void onReadyRead();
    void take();
    void pass(const QByteArray& data);
    void onFinished();
    void follow();
    QString framingFault() const;
    QString failureReason() const;
    void release();

    QNetworkAccessManager manager_;
    QPointer<QNetworkReply> reply_;
    QUrl current_; // the address requested last, redirects included
    int hops_ = 0;
    QTimer gathering_; // takes pieces smaller than PieceSize once the data pauses
    QTimer inactivity_;
    std::chrono::milliseconds inactivityLimit_ = DefaultInactivityLimit;
    bool closeDelimitedAllowed_ = true;
    std::unique_ptr<ContentDecoder> decoder_;
    qint64 received_ = 0; // decoded
    qint64 arrived_ = 0;  // as sent, to compare with the declared length
    qint64 declared_ = -1;
    bool refusedAddress_ = false;
    int status_ = 0;
    QList<std::pair<QByteArray, QByteArray>> headers_;
};
