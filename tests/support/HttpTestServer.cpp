#include "support/HttpTestServer.h"

#include "support/TestFiles.h"
#include "support/Tools.h"

#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <stdexcept>
#include <sys/socket.h>
#include <zlib.h>

namespace {

// Used by Fault::ResetAfter; abort() drops whatever is still queued, which is why later() flushes
// and waits before calling this.
void resetConnection(QTcpSocket* socket) {
    const linger abortive{1, 0}; // close with RST instead of FIN
    ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive,
                 sizeof abortive);
    socket->abort();
}

// Flushes the queued bytes, then runs `step` 50 ms later; the socket is the timer's context, so
// the step is skipped if the socket is gone by then.
void later(QTcpSocket* socket, void (*step)(QTcpSocket*)) {
    socket->flush();
    QTimer::singleShot(50, socket, [socket, step] { step(socket); });
}

// Large bodies go out as the socket takes them, never queued whole.
void writeThenClose(QTcpSocket* socket, const QByteArray& body) {
    // Shared because the pump lambda is copied into the connection below, and every copy must
    // advance the same count.
    auto sent = std::make_shared<qsizetype>(0);
    const auto pump = [socket, body, sent] {
        // Keeps about 1 MiB queued: a 3 MiB body is written as four 256 KiB slices, and each
        // bytesWritten signal calls the pump again to top the queue up.
        while (*sent < body.size() && socket->bytesToWrite() < 1024 * 1024) {
            const qsizetype size = qMin<qsizetype>(256 * 1024, body.size() - *sent);
            socket->write(QByteArrayView(body).sliced(*sent, size).toByteArray());
            *sent += size;
        }
        // disconnectFromHost waits for the queued bytes before closing; an empty body closes on
        // the first call.
        if (*sent == body.size())
            socket->disconnectFromHost();
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    pump();
}

// Chunk size in hex, e.g. 4096 bytes give "1000\r\n", the data, then "\r\n".
QByteArray chunk(QByteArrayView data) {
    return QByteArray::number(data.size(), 16) + "\r\n" + data.toByteArray() + "\r\n";
}

// HTTP/2 (RFC 9113), as much of it as a server of one answer needs.
constexpr QByteArrayView Http2Preface("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n");
enum FrameType : quint8 { Data = 0, Headers = 1, Settings = 4, Ping = 6, WindowUpdate = 8 };
// EndStream and Ack share the value 1; which one applies depends on the frame type.
enum FrameFlag : quint8 { EndStream = 1, Ack = 1, EndHeaders = 4 };
enum SettingId : quint16 { InitialWindowSize = 4 };
// The window every stream and the connection start with before any SETTINGS or WINDOW_UPDATE.
constexpr qint64 DefaultWindow = 65535;
// The default largest frame payload; no DATA frame sent here exceeds it.
constexpr qint64 MaxFrameSize = 16384;
// Limit on bytes queued in the socket before the pump waits for bytesWritten.
constexpr qint64 WriteAhead = 1024 * 1024;

// Builds the 9-byte frame header: 24-bit length, type, flags, then the 31-bit stream id with its
// reserved top bit cleared. An empty SETTINGS ack is 00 00 00 04 01 00 00 00 00.
QByteArray frame(quint8 type, quint8 flags, quint32 stream, QByteArrayView payload) {
    const auto size = quint32(payload.size());
    const char head[9] = {char(size >> 16),   char(size >> 8),   char(size),
                          char(type),         char(flags),       char((stream >> 24) & 0x7f),
                          char(stream >> 16), char(stream >> 8), char(stream)};
    return QByteArray(head, 9) + payload.toByteArray();
}

// Reads `count` bytes from `at`, most significant first, e.g. 00 40 00 gives 16384; the caller
// checks that they are there.
quint32 bigEndian(QByteArrayView bytes, qsizetype at, int count) {
    quint32 value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

// A header field as an HPACK literal without indexing and without Huffman
// coding (RFC 7541 6.2.2); names and values shorter than 127 bytes.
QByteArray literal(QByteArrayView name, QByteArrayView value) {
    // The leading zero byte selects a literal with a new name; each length byte has its Huffman
    // bit clear, so it is the length itself.
    return QByteArray(1, '\0') + char(name.size()) + name.toByteArray() + char(value.size()) +
           value.toByteArray();
}

// :status comes first because pseudo-header fields must precede ordinary ones, and names are
// lowered because HTTP/2 field names must be lower case. Only sendLength decides content-length
// here; Fault::NoLength does not.
QByteArray headerBlock(const HttpTestServer::Reply& reply) {
    QByteArray block = literal(":status", QByteArray::number(reply.status));
    if (reply.sendLength)
        block += literal("content-length",
                         QByteArray::number(reply.declaredLength >= 0 ? reply.declaredLength
                                                                      : reply.body.size()));
    for (const auto& [name, value] : reply.headers)
        block += literal(name.toLower(), value);
    return block;
}

bool isChunked(HttpTestServer::Fault fault) {
    return fault == HttpTestServer::Fault::Chunked || fault == HttpTestServer::Fault::ChunkedCut;
}

} // namespace

// Status 200 "OK" and the other defaults come from Reply's member initializers.
HttpTestServer::Reply HttpTestServer::Reply::ok(QByteArray body, Fault fault, qint64 cutAt) {
    Reply reply;
    reply.body = std::move(body);
    reply.fault = fault;
    reply.cutAt = cutAt;
    return reply;
}

HttpTestServer::Reply HttpTestServer::Reply::redirect(const QByteArray& location, int status) {
    Reply reply;
    reply.status = status;
    reply.reason = "Moved";
    reply.body = "moved";
    reply.headers = {{"Location", location}};
    return reply;
}

// ok() is called without a cutAt, so the cut stays at 0.
HttpTestServer::Reply HttpTestServer::Reply::compressed(QByteArrayView body,
                                                        const QByteArray& coding, Fault fault) {
    Reply reply = ok(compress(body, coding), fault);
    reply.headers = {{"Content-Encoding", coding}};
    return reply;
}

// Window bits of 15 + 16 make zlib write a gzip header and trailer; plain 15 gives the zlib
// wrapper that HTTP's "deflate" coding means.
QByteArray HttpTestServer::compress(QByteArrayView data, const QByteArray& coding) {
    z_stream z{};
    const int gzipHeader = coding == "gzip" ? 16 : 0;
    if (deflateInit2(&z, 6, Z_DEFLATED, 15 + gzipHeader, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib cannot start");
    // deflateBound is the worst-case output size, so one deflate call with Z_FINISH must end the
    // stream.
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int result = deflate(&z, Z_FINISH);
    // Shrinks the buffer to what deflate actually wrote.
    out.truncate(qsizetype(z.total_out));
    // Frees zlib's state before a possible throw.
    deflateEnd(&z);
    if (result != Z_STREAM_END)
        throw std::runtime_error("zlib cannot compress");
    return out;
}

HttpTestServer::HttpTestServer() : server_(std::make_unique<QTcpServer>()) {
    listen();
}

HttpTestServer::HttpTestServer(const QSslConfiguration& tls) : tls_(true) {
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(tls);
    server_ = std::move(server);
    listen();
}

// ALPN offers "h2" first; a client that picks "http/1.1" is answered by serve() from routes_
// instead.
HttpTestServer::HttpTestServer(const QSslConfiguration& tls, Reply reply)
    : tls_(true), http2Reply_(std::move(reply)) {
    QSslConfiguration offering = tls;
    offering.setAllowedNextProtocols({"h2", "http/1.1"});
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(offering);
    server_ = std::move(server);
    listen();
}

HttpTestServer::~HttpTestServer() = default;

void HttpTestServer::listen() {
    // Port 0 lets the system pick a free port; url() reads it back with serverPort().
    if (!server_->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("test server cannot listen: " +
                                 server_->errorString().toStdString());
    // Plain connections come at once, TLS ones after their handshake.
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        // Drains every waiting connection, as one signal can stand for several.
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            const auto* tls = qobject_cast<QSslSocket*>(socket);
            // Plain sockets and TLS clients that did not choose "h2" all go to serve().
            if (http2Reply_ && tls && tls->sslConfiguration().nextNegotiatedProtocol() == "h2")
                serveHttp2(socket);
            else
                serve(socket);
        }
    });
}

QUrl HttpTestServer::url(const QByteArray& path) const {
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                    .arg(tls_ ? "https" : "http")
                    .arg(server_->serverPort())
                    .arg(QString::fromLatin1(path)));
}

void HttpTestServer::serve(QTcpSocket* socket) {
    // Parented to the server so it dies with it at the latest, deleted earlier once the peer
    // disconnects.
    socket->setParent(this);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Collects bytes across readyRead calls until the blank line that ends the request head; a
    // request body is never read.
    auto pending = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, this, [this, socket, pending] {
        pending->append(socket->readAll());
        const qsizetype end = pending->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Lines keep their trailing '\r', which trimmed() removes below.
        const QList<QByteArray> lines = pending->left(end).split('\n');
        pending->clear(); // one request per connection: every reply closes it
        Request request;
        request.received = std::chrono::steady_clock::now();
        // "GET /a?x=1 HTTP/1.1" gives method "GET" and path "/a?x=1"; the query stays in the path
        // that routes_ is keyed by.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            // Lines without a name before the colon are skipped; a repeated header keeps its last
            // value.
            if (colon > 0)
                request.headers[line.left(colon).trimmed().toLower()] =
                    line.mid(colon + 1).trimmed();
        }
        // Logged before answering, so even a request whose reply fails is counted.
        requests_.append(request);
        respond(socket, request);
    });
}

void HttpTestServer::respond(QTcpSocket* socket, const Request& request) {
    const auto found = routes_.constFind(request.path);
    Reply missing = Reply::ok("no such path\n");
    missing.status = 404;
    missing.reason = "Not Found";
    // Unrouted paths answer 404 with the body "no such path\n".
    const Reply reply = found != routes_.cend() ? *found : missing;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
    for (const auto& [name, value] : reply.headers)
        head += name + ": " + value + "\r\n";
    // Chunked coding wins over any length; NoLength or sendLength false leave the length out, so
    // the body ends only when the connection closes.
    if (isChunked(reply.fault))
        head += "Transfer-Encoding: chunked\r\n";
    else if (reply.fault != Fault::NoLength && reply.sendLength)
        head += "Content-Length: " +
                QByteArray::number(reply.declaredLength >= 0 ? reply.declaredLength
                                                             : reply.body.size()) +
                "\r\n";
    // Every reply closes its connection, matching the single request read per connection.
    socket->write(head + "Connection: close\r\n\r\n");
    // With a body of 10000 bytes and cutAt 4000, the cut is the first 4000 bytes; a cutAt past the
    // end gives the whole body.
    const QByteArray cut = reply.body.left(reply.cutAt);
    switch (reply.fault) {
    case Fault::None:
    // NoLength differs from None only in the header written above.
    case Fault::NoLength:
        writeThenClose(socket, reply.body);
        break;
    case Fault::Chunked:
        // A 10000-byte body goes out as chunks of 4096, 4096 and 1808 bytes, then the zero-length
        // last chunk.
        for (qsizetype at = 0; at < reply.body.size(); at += 4096)
            socket->write(chunk(QByteArrayView(reply.body)
                                    .sliced(at)
                                    .first(qMin<qsizetype>(4096, reply.body.size() - at))));
        socket->write("0\r\n\r\n");
        socket->disconnectFromHost();
        break;
    case Fault::ChunkedCut:
        // One chunk of the cut, then a close without the zero-length last chunk, so the client
        // sees a truncated body.
        socket->write(chunk(cut));
        socket->disconnectFromHost();
        break;
    case Fault::CloseAfter:
        socket->write(cut);
        socket->disconnectFromHost();
        break;
    case Fault::ResetAfter:
        socket->write(cut);
        later(socket, resetConnection);
        break;
    // Nothing more is written and the connection stays open until the peer closes it or the server
    // is destroyed.
    case Fault::StallAfter:
        socket->write(cut);
        break;
    case Fault::Drip: {
        // The timer belongs to the socket and is deleted with it.
        auto* timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        // The lambda holds its own copy of the reply. With a 2500-byte body, dripBytes 1024 and
        // dripMs 20, the ticks at 20, 40 and 60 ms write 1024, 1024 and 452 bytes, then close.
        connect(timer, &QTimer::timeout, socket, [socket, timer, sent, reply] {
            socket->write(reply.body.mid(*sent, reply.dripBytes));
            *sent += reply.dripBytes;
            if (*sent >= reply.body.size()) {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        timer->start(reply.dripMs);
        break;
    }
    }
}

// One connection: each stream gets the reply's body in DATA frames, never
// more than the client's windows allow, at most WriteAhead bytes queued.
void HttpTestServer::serveHttp2(QTcpSocket* socket) {
    socket->setParent(this);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // window is the stream's remaining send credit; sent counts body bytes already framed for it.
    struct Stream {
        quint32 id;
        qint64 window;
        qint64 sent = 0;
    };
    // in buffers bytes not yet parsed into frames; initialWindow, from the client's SETTINGS,
    // applies only to streams opened after it arrives.
    struct Session {
        QByteArray in;
        bool prefaceRead = false;
        qint64 window = DefaultWindow;
        qint64 initialWindow = DefaultWindow;
        QList<Stream> streams;
    };
    // Shared by the pump and frame lambdas below, which all outlive this call.
    auto session = std::make_shared<Session>();
    const Reply& reply = *http2Reply_;
    const bool cut = reply.fault == Fault::CloseAfter || reply.fault == Fault::ResetAfter ||
                     reply.fault == Fault::StallAfter;
    // Only the three cut faults stop early: cutAt 5000 of a 20000-byte body gives 5000, and a
    // cutAt past the end gives the body size.
    const qint64 end = cut ? qMin<qint64>(reply.cutAt, reply.body.size()) : reply.body.size();
    // Every stream gets the same body; each one is written until it reaches `end`, the queue holds
    // WriteAhead bytes, or a window runs out.
    const auto pump = [this, socket, session, end] {
        const Reply& reply = *http2Reply_;
        for (Stream& stream : session->streams) {
            while (stream.sent < end && socket->bytesToWrite() < WriteAhead) {
                // A fresh stream and connection at 65535 get frames of 16384, 16384, 16384 and
                // 16383 bytes, then wait for a WINDOW_UPDATE.
                const qint64 size = qMin(qMin(MaxFrameSize, end - stream.sent),
                                         qMin(session->window, stream.window));
                // An exhausted window stops this stream; onReadable runs the pump again once a
                // WINDOW_UPDATE raises it.
                if (size <= 0)
                    break;
                // END_STREAM goes only with the body's last byte, so a stream cut at cutAt is
                // never ended properly.
                const bool last = stream.sent + size == reply.body.size();
                socket->write(frame(Data, last ? EndStream : 0, stream.id,
                                    QByteArrayView(reply.body).sliced(stream.sent, size)));
                stream.sent += size;
                stream.window -= size;
                session->window -= size;
                // Closing or resetting ends the whole connection, including any other streams on
                // it.
                if (stream.sent == end && reply.fault == Fault::CloseAfter)
                    socket->disconnectFromHost();
                if (stream.sent == end && reply.fault == Fault::ResetAfter)
                    later(socket, resetConnection);
            }
        }
    };
    const auto onFrame = [this, socket, session](quint8 type, quint8 flags, quint32 id,
                                                 QByteArrayView payload) {
        const Reply& reply = *http2Reply_;
        switch (type) {
        case Settings:
            if (flags & Ack)
                return;
            // Each setting is 6 bytes, a 2-byte id and a 4-byte value; only the initial window
            // size is kept, for new streams and for the test to read.
            for (qsizetype at = 0; at + 6 <= payload.size(); at += 6)
                if (bigEndian(payload, at, 2) == InitialWindowSize)
                    session->initialWindow = http2Windows_.stream = bigEndian(payload, at + 2, 4);
            // Every SETTINGS frame that is not itself an ack is acknowledged.
            socket->write(frame(Settings, Ack, 0, {}));
            return;
        case WindowUpdate: {
            // The increment is 31 bits; the top bit is reserved.
            const qint64 raise = bigEndian(payload, 0, 4) & 0x7fffffff;
            // Only the first connection-level raise on this server is recorded, added to the
            // default: a raise of 983041 gives 1048576.
            if (id == 0 && http2Windows_.session < 0)
                http2Windows_.session = DefaultWindow + raise;
            if (id == 0)
                session->window += raise;
            // Stream-level raises go to the matching stream; ids of streams never opened match
            // nothing.
            for (Stream& stream : session->streams)
                if (stream.id == id)
                    stream.window += raise;
            return;
        }
        case Headers:
            // Each HEADERS frame opens a stream whose header block is never decoded, so every
            // stream gets the same reply.
            ++http2Streams_;
            session->streams.append({id, session->initialWindow});
            // An empty body ends the stream with the headers, and the pump never sends DATA for
            // it.
            socket->write(frame(Headers, EndHeaders | (reply.body.isEmpty() ? EndStream : 0), id,
                                headerBlock(reply)));
            return;
        case Ping:
            // A PING is echoed with its payload and the ack flag; acks are not answered.
            if (!(flags & Ack))
                socket->write(frame(Ping, Ack, 0, payload));
            return;
        default:
            return;
        }
    };
    // The client preface is skipped once all of it has arrived, without being compared to
    // Http2Preface.
    const auto onReadable = [socket, session, pump, onFrame] {
        session->in += socket->readAll();
        if (!session->prefaceRead) {
            if (session->in.size() < Http2Preface.size())
                return;
            session->in.remove(0, Http2Preface.size());
            session->prefaceRead = true;
        }
        // A frame is handled only once its 9-byte header and whole payload are buffered; a partial
        // one waits for more bytes.
        while (session->in.size() >= 9) {
            const qsizetype size = bigEndian(session->in, 0, 3);
            if (session->in.size() < 9 + size)
                break;
            const QByteArray payload = session->in.mid(9, size);
            // Byte 3 is the type, byte 4 the flags, bytes 5 to 8 the stream id with its reserved
            // bit masked off.
            onFrame(quint8(session->in[3]), quint8(session->in[4]),
                    bigEndian(session->in, 5, 4) & 0x7fffffff, payload);
            session->in.remove(0, 9 + size);
        }
        // SETTINGS, WINDOW_UPDATE and HEADERS frames can each allow more DATA, so the pump runs
        // after every batch.
        pump();
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    connect(socket, &QTcpSocket::readyRead, socket, onReadable);
    // The server's empty SETTINGS frame is its connection preface and goes out first.
    socket->write(frame(Settings, 0, 0, {}));
    // Bytes already buffered before readyRead was connected would otherwise wait for the next
    // arrival to be handled.
    if (socket->bytesAvailable() > 0)
        onReadable();
}

TestCertificate::TestCertificate() {
    if (!folder_.isValid())
        throw std::runtime_error("no temporary folder for the test certificate");
    runToolOrThrow(QStringLiteral("openssl"),
                   {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                    "subjectAltName=IP:127.0.0.1", "-keyout", keyFile(), "-out",
                    certificateFile()});
}

QSslConfiguration TestCertificate::serverConfiguration() const {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(readBytes(certificateFile())));
    // Read as an EC key to match the "-newkey ec" request above.
    tls.setPrivateKey(QSslKey(readBytes(keyFile()), QSsl::Ec));
    return tls;
}

// Swaps in a copy of the default configuration with the certificate added as a CA; only
// configurations taken from the default while this lives include it.
TestCertificate::Trust::Trust(const TestCertificate& certificate)
    : saved(QSslConfiguration::defaultConfiguration()) {
    QSslConfiguration trusting = saved;
    trusting.addCaCertificate(QSslCertificate(readBytes(certificate.certificateFile())));
    QSslConfiguration::setDefaultConfiguration(trusting);
}

TestCertificate::Trust::~Trust() {
    // Puts back the configuration saved at construction.
    QSslConfiguration::setDefaultConfiguration(saved);
}
