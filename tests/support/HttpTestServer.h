#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

class QTcpSocket;

// An HTTP/1.1 server on 127.0.0.1 at a port the system picks, run by the
// test's own event loop. Each path answers as scripted, faults included, and
// every request is logged so that a test can show that nothing was sent.
class HttpTestServer : public QObject {
    Q_OBJECT
  public:
    enum class Fault {
        None,       // the whole body with its true length (or `declaredLength`)
        NoLength,   // no Content-Length: the body ends when the connection closes
        Chunked,    // chunked transfer coding, 4 KiB chunks
        ChunkedCut, // chunked, `cutAt` bytes of chunks, then closed without the last chunk
        CloseAfter, // `cutAt` bytes, then an orderly close
        ResetAfter, // `cutAt` bytes, then the connection is reset
        StallAfter, // `cutAt` bytes, then nothing while the connection stays open
        Drip,       // `dripBytes` every `dripMs`
    };
    struct Reply {
        int status = 200;
        QByteArray reason = "OK";
        QByteArray body;
        Fault fault = Fault::None;
        qint64 cutAt = 0;
        qint64 declaredLength = -1; // sent as Content-Length instead of the true length
        bool sendLength = true;     // false: no Content-Length, whatever the fault
        QList<QPair<QByteArray, QByteArray>> headers{};
        int dripBytes = 1024;
        int dripMs = 20;

        static Reply ok(QByteArray body, Fault fault = Fault::None, qint64 cutAt = 0);
        static Reply redirect(const QByteArray& location, int status = 302);
        // `body` compressed as `coding` ("gzip" or "deflate") with its Content-Encoding.
        static Reply compressed(QByteArrayView body, const QByteArray& coding,
                                Fault fault = Fault::None);
    };
    struct Request {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        std::chrono::steady_clock::time_point received;
    };

    // What the client announced over HTTP/2: its stream window (the initial
    // window size setting) and its session window (the first raise of the
    // connection's window added to the default).
    struct Http2Windows {
        qint64 stream = -1;
        qint64 session = -1;
    };

    // Plain http.
    HttpTestServer();
    // https with `tls`'s certificate and key, HTTP/1.1 only.
    explicit HttpTestServer(const QSslConfiguration& tls);
    // https that offers HTTP/2 first: every HTTP/2 request gets `reply` (its
    // body in DATA frames within the client's windows; CloseAfter, ResetAfter
    // and StallAfter cut the stream at `cutAt`), whatever its path, as the
    // request's header block is not decoded.
    HttpTestServer(const QSslConfiguration& tls, Reply reply);
    ~HttpTestServer() override;

    void route(const QByteArray& path, Reply reply) { routes_[path] = std::move(reply); }
    QUrl url(const QByteArray& path) const;
    const QList<Request>& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }
    const Http2Windows& http2Windows() const { return http2Windows_; }
    int http2Streams() const { return http2Streams_; }

    // `data` as zlib compresses it for a Content-Encoding of "gzip" or "deflate".
    static QByteArray compress(QByteArrayView data, const QByteArray& coding);

  private:
    void listen();
    void serve(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const Request& request);

    void serveHttp2(QTcpSocket* socket);

    std::unique_ptr<QTcpServer> server_;
    bool tls_ = false;
    std::optional<Reply> http2Reply_;
    Http2Windows http2Windows_;
    int http2Streams_ = 0;
    QHash<QByteArray, Reply> routes_;
    QList<Request> requests_;
};

Q_DECLARE_METATYPE(HttpTestServer::Reply)

// A certificate and key for 127.0.0.1, made by openssl for this test run.
class TestCertificate {
  public:
    TestCertificate();
    // The server side: this certificate and its key.
    QSslConfiguration serverConfiguration() const;
    // The certificate as a PEM file, for outside clients (curl --cacert).
    QString certificateFile() const { return folder_.filePath(QStringLiteral("cert.pem")); }
    // Its private key as a PEM file, for outside servers.
    QString keyFile() const { return folder_.filePath(QStringLiteral("key.pem")); }
    // While it lives, clients in this process trust the certificate as well as
    // the system's authorities.
    struct Trust {
        explicit Trust(const TestCertificate& certificate);
        ~Trust();
        QSslConfiguration saved;
    };

  private:
    QTemporaryDir folder_;
};
