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
#include <memory>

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
        QList<QPair<QByteArray, QByteArray>> headers;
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
    };

    // Plain http.
    HttpTestServer();
    // https with `tls`'s certificate and key.
    explicit HttpTestServer(const QSslConfiguration& tls);
    ~HttpTestServer() override;

    void route(const QByteArray& path, Reply reply) { routes_[path] = std::move(reply); }
    QUrl url(const QByteArray& path) const;
    const QList<Request>& requests() const { return requests_; }

    // `data` as zlib compresses it for a Content-Encoding of "gzip" or "deflate".
    static QByteArray compress(QByteArrayView data, const QByteArray& coding);

  private:
    void listen();
    void serve(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const Request& request);

    std::unique_ptr<QTcpServer> server_;
    bool tls_ = false;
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
