#include "core/net/HttpGet.h"

#include "core/ComponentError.h"
#include "core/net/ProxyRules.h"

#include <QHttp2Configuration>

namespace {

constexpr unsigned Http2StreamWindow = 512 * 1024;
constexpr unsigned Http2SessionWindow = 4 * 1024 * 1024;
constexpr std::chrono::milliseconds GatheringTime{20};

bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

bool isHttps(const QUrl& url) {
    return url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
}

int statusOf(const QNetworkReply& reply) {
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool isSuccess(const QNetworkReply& reply) {
    return statusOf(reply) / 100 == 2;
}

bool isRedirect(const QNetworkReply& reply) {
    const int status = statusOf(reply);
    return (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) &&
           reply.hasRawHeader("Location");
}

QString answered(const QNetworkReply& reply) {
    const QString phrase = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    return QStringLiteral("The server answered %1.")
        .arg(QStringLiteral("%1 %2").arg(statusOf(reply)).arg(phrase).trimmed());
}

// The Content-Length, -1 without one. Qt joins repeated headers with ", " and
// would take the first value; lengths that differ leave the end of the body
// unknown (RFC 9110 8.6), so they are refused.
qint64 declaredLength(const QNetworkReply& reply) {
    if (!reply.hasRawHeader("Content-Length"))
        return -1;
    const QByteArray header = reply.rawHeader("Content-Length");
    qint64 length = -1;
    for (const QByteArray& value : header.split(',')) {
        bool isNumber = false;
        const qint64 number = value.trimmed().toLongLong(&isNumber);
        if (!isNumber || number < 0 || (length >= 0 && number != length))
            throw ComponentError(QStringLiteral("The server gave the length of the file as "
                                                "\"%1\", which is no single length.")
                                     .arg(QString::fromLatin1(header)));
        length = number;
    }
    return length;
}

bool isChunked(const QNetworkReply& reply) {
    return reply.rawHeader("Transfer-Encoding").toLower().contains("chunked");
}

// Windows of our own. Qt ignores the read buffer size over HTTP/2 and renews a
// window once half of it has arrived, read or not, so the stream window bounds
// only what is in flight; with Qt's large default windows a fast server filled
// memory faster than the file took it (so did 2 and 8 MiB stream windows, by
// 0.3 to 1.5 GB for 3 GB, where 512 KiB kept the peak at 25 MB). The session
// window is kept well above the stream's so that it never binds: Qt sends its
// window updates without TCP_NODELAY, and an update waiting behind another
// for the server's delayed acknowledgement stalled the transfer 40 ms at each
// renewal.
QHttp2Configuration http2Windows() {
    QHttp2Configuration configuration;
    configuration.setSessionReceiveWindowSize(Http2SessionWindow);
    configuration.setStreamReceiveWindowSize(Http2StreamWindow);
    return configuration;
}

QString notWebAddress(const QUrl& next) {
    return QStringLiteral("The server sent the transfer on to \"%1\", which is not a web "
                          "address (http or https).")
        .arg(next.toString());
}

} // namespace

HttpGet::HttpGet(QObject* parent) : QObject(parent) {
    manager_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    manager_.setProxyFactory(new ProxyRules);
    gathering_.setSingleShot(true);
    gathering_.setInterval(GatheringTime);
    connect(&gathering_, &QTimer::timeout, this, [this] {
        if (reply_)
            take();
    });
    inactivity_.setSingleShot(true);
    connect(&inactivity_, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("Nothing arrived from the server for %1 seconds; the transfer was "
                            "stopped.")
                 .arg(std::chrono::duration<double>(inactivityLimit_).count()));
    });
}

HttpGet::~HttpGet() {
    cancel();
}

QUrl HttpGet::webAddress(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        throw ComponentError(QStringLiteral("No address was given."));
    const QUrl url(trimmed, QUrl::TolerantMode);
    if (!isWebAddress(url))
        throw ComponentError(
            QStringLiteral("\"%1\" is not a web address (http or https).").arg(trimmed));
    return url;
}

void HttpGet::setRequestHeader(const QByteArray& name, const QByteArray& value) {
    headers_.append({name, value});
}

void HttpGet::start(const QUrl& url) {
    cancel();
    received_ = 0;
    hops_ = 0;
    refusedAddress_ = false;
    status_ = 0;
    send(url);
}

// One hop: a fresh reply, whose status and length are its own.
void HttpGet::send(const QUrl& url) {
    current_ = url;
    arrived_ = 0;
    declared_ = -1;
    decoder_.reset();
    QNetworkRequest request(url);
    request.setRawHeader("Accept-Encoding", "identity");
    for (const auto& [name, value] : headers_)
        request.setRawHeader(name, value);
    request.setHttp2Configuration(http2Windows());
    reply_ = manager_.get(request);
    reply_->setReadBufferSize(ReadBufferSize);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &HttpGet::onMetaData);
    connect(reply_, &QNetworkReply::readyRead, this, &HttpGet::onReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &HttpGet::onFinished);
    inactivity_.setInterval(inactivityLimit_);
    inactivity_.start();
}

void HttpGet::cancel() {
    inactivity_.stop();
    gathering_.stop();
    if (!reply_)
        return;
    QNetworkReply* reply = reply_;
    release();
    reply->abort();
}

void HttpGet::fail(const QString& reason) {
    cancel();
    emit failed(reason);
}

// Disconnects and schedules the deletion of the reply; no signal of it arrives
// after this.
void HttpGet::release() {
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->disconnect(this);
    reply->deleteLater();
}

void HttpGet::onMetaData() {
    inactivity_.start();
    status_ = statusOf(*reply_);
    if (!isSuccess(*reply_))
        return;
    try {
        declared_ = declaredLength(*reply_);
        if (!decoder_)
            decoder_ =
                ContentDecoder::forCoding(reply_->rawHeader("Content-Encoding"), ReadBufferSize);
    } catch (const ComponentError& error) {
        return fail(error.reason());
    }
    if (const QString fault = framingFault(); !fault.isEmpty())
        fail(fault);
}

QString HttpGet::framingFault() const {
    if (closeDelimitedAllowed_ || declared_ >= 0 || isChunked(*reply_) ||
        reply_->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool())
        return {};
    return QStringLiteral("The server gave neither the length of the document nor its end, so a "
                          "cut could not be told from a complete document; it was not taken.");
}

// Only the body of a successful answer is passed on: an error page or the
// body of a redirect is read and dropped, never taken for the file. Qt hands
// on each TLS record by itself; those pieces wait in the reply until there
// are PieceSize bytes, the end, or a pause in the data, so that the file sees
// few large writes.
void HttpGet::onReadyRead() {
    inactivity_.start();
    if (isSuccess(*reply_) && reply_->bytesAvailable() < PieceSize) {
        if (!gathering_.isActive())
            gathering_.start();
        return;
    }
    take();
}

void HttpGet::take() {
    gathering_.stop();
    const QByteArray data = reply_->readAll();
    if (!isSuccess(*reply_))
        return;
    arrived_ += data.size();
    if (!decoder_)
        return pass(data);
    try {
        decoder_->decode(data, [this](const QByteArray& piece) {
            pass(piece);
            return reply_ != nullptr;
        });
    } catch (const ComponentError& error) {
        fail(error.reason());
    }
}

void HttpGet::pass(const QByteArray& data) {
    received_ += data.size();
    emit received(data);
}

QString HttpGet::failureReason() const {
    const int status = statusOf(*reply_);
    if (status >= 400 || (status != 0 && reply_->error() == QNetworkReply::NoError))
        return answered(*reply_);
    return reply_->errorString();
}

void HttpGet::onFinished() {
    inactivity_.stop();
    gathering_.stop();
    status_ = statusOf(*reply_);
    if (reply_->bytesAvailable() > 0) {
        take();
        if (!reply_)
            return;
    }
    if (isRedirect(*reply_))
        return follow();
    if (reply_->error() != QNetworkReply::NoError || !isSuccess(*reply_))
        return fail(failureReason());
    if (declared_ >= 0 && arrived_ != declared_)
        return fail(QStringLiteral("The transfer ended after %1 of %2 bytes.")
                        .arg(arrived_)
                        .arg(declared_));
    if (decoder_ && !decoder_->ended())
        return fail(QStringLiteral("The server's compressed data ended before its end."));
    release();
    emit completed();
}

// Each Location is resolved against the address that sent it and checked
// like the first address.
void HttpGet::follow() {
    const QUrl next = current_.resolved(QUrl::fromEncoded(reply_->rawHeader("Location")));
    refusedAddress_ = !isWebAddress(next) || (isHttps(current_) && !isHttps(next));
    if (!isWebAddress(next))
        return fail(notWebAddress(next));
    if (refusedAddress_)
        return fail(QStringLiteral("The server sent the secure transfer on to the insecure "
                                   "address \"%1\".")
                        .arg(next.toString()));
    if (++hops_ > MaxRedirects)
        return fail(QStringLiteral("Too many redirects: the server sent the transfer on more "
                                   "than %1 times.")
                        .arg(MaxRedirects));
    release();
    send(next);
}
