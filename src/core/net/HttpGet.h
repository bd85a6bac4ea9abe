#pragma once

#include "core/net/ContentDecoder.h"

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <memory>

// One HTTP GET at a time, through libcurl driven from the event loop of the
// thread it lives in (never a blocking call: a server may share that loop),
// with these rules:
// - only http and https addresses with a host are requested;
// - redirects are followed by our own loop, each hop a fresh request, so that
//   the status and the length are always those of the final answer: at most
//   MaxRedirects hops, each to such an address, never from https down to
//   http;
// - only a 2xx answer is a success: the body of any other (an error page) is
//   never passed on;
// - the body is handed on in pieces of about 64 KiB as it arrives, while curl
//   waits: it reads no more (nor takes more of an HTTP/2 window) until the
//   receiver has returned, so a slow receiver slows the server instead of
//   filling memory; curl reads through a buffer of 256 KiB;
// - https is verified against the system's authorities and those added to
//   Qt's default TLS configuration; HTTP/2 is used where the server offers it;
// - a body the server compressed anyway (gzip, deflate) is passed on decoded;
// - a transfer that receives nothing for the inactivity limit is stopped and
//   reported as such;
// - a body shorter than its Content-Length and an answer with conflicting
//   lengths are failures; bytes past the length are never taken (curl stops
//   there, and HTTP/2 resets such a stream);
// - the proxy follows http_proxy, https_proxy and no_proxy (see ProxyRules.h);
//   curl itself never reads the environment;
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
    // cannot be told from a cut by an orderly close.
    void setCloseDelimitedAllowed(bool allowed) { closeDelimitedAllowed_ = allowed; }
    // A body longer than `bytes` (decoded) fails with `tooLong` before any of
    // what lies past the limit is passed on; without a limit, any length.
    void setBodyLimit(qint64 bytes, const QString& tooLong) {
        bodyLimit_ = bytes;
        tooLong_ = tooLong;
    }

    // A header sent with every request, redirects included (a User-Agent, say).
    void setRequestHeader(const QByteArray& name, const QByteArray& value);

    // Sends the request for `url` (one that webAddress() accepted), dropping
    // a running one first.
    void start(const QUrl& url);
    // Drops the running request; nothing is reported.
    void cancel();
    // Stops the running request and reports `reason` through failed().
    void fail(const QString& reason);

    bool isRunning() const { return request_ != nullptr; }
    // Whether the last failure was a redirect that the rules above refuse.
    bool refusedAddress() const { return refusedAddress_; }
    // The HTTP status of the last answer; 0 before one arrived.
    int status() const { return status_; }
    qint64 bytesReceived() const { return received_; }
    // The size of the file as declared; -1 while unknown, and for a
    // compressed body, whose declared length is not the file's.
    qint64 totalBytes() const { return decoder_ ? -1 : declared_; }

  signals:
    // The next piece of the body. A receiver may call fail(), cancel() or start().
    void received(const QByteArray& data);
    // The whole body has arrived.
    void completed();
    void failed(const QString& reason);

  private:
    class Driver;   // curl's multi handle on this thread's event loop
    struct Request; // one hop: curl's easy handle and the answer's head

    void send(const QUrl& url);
    void onHead();
    void onBody(QByteArrayView data);
    void gather(QByteArrayView data);
    void take();
    void pass(const QByteArray& data);
    void onDone(int result);
    void follow();
    QString framingFault() const;
    QString curlReason(int result) const;
    QString failureReason(int result) const;
    void release();

    std::unique_ptr<Driver> driver_;
    std::unique_ptr<Request> request_;
    QUrl current_; // the address requested last, redirects included
    int hops_ = 0;
    QByteArray gathered_; // not yet passed on
    QTimer gathering_;    // passes pieces smaller than PieceSize once the data pauses
    QTimer inactivity_;
    std::chrono::milliseconds inactivityLimit_ = DefaultInactivityLimit;
    bool closeDelimitedAllowed_ = true;
    qint64 bodyLimit_ = -1;
    QString tooLong_;
    std::unique_ptr<ContentDecoder> decoder_;
    qint64 received_ = 0; // decoded
    qint64 arrived_ = 0;  // as sent, to compare with the declared length
    qint64 declared_ = -1;
    bool refusedAddress_ = false;
    int status_ = 0;
    QList<std::pair<QByteArray, QByteArray>> headers_;
};
