#include "core/net/HttpGet.h"

#include "core/ComponentError.h"

namespace {

bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

int statusOf(const QNetworkReply& reply) {
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

bool isSuccess(const QNetworkReply& reply) {
    return statusOf(reply) / 100 == 2;
}

QString answered(const QNetworkReply& reply) {
    const QString phrase = reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    return QStringLiteral("The server answered %1.")
        .arg(QStringLiteral("%1 %2").arg(statusOf(reply)).arg(phrase).trimmed());
}

// Qt refuses some such redirects itself, before they reach onRedirected().
QString notWebAddress(const QUrl& next) {
    return QStringLiteral("The server sent the transfer on to \"%1\", which is not a web "
                          "address (http or https).")
        .arg(next.toString());
}

} // namespace

HttpGet::HttpGet(QObject* parent) : QObject(parent) {
    manager_.setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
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

void HttpGet::start(const QUrl& url) {
    cancel();
    received_ = 0;
    total_ = -1;
    current_ = url;
    QNetworkRequest request(url);
    request.setRawHeader("Accept-Encoding", "identity");
    reply_ = manager_.get(request);
    reply_->setReadBufferSize(ReadBufferSize);
    connect(reply_, &QNetworkReply::redirected, this, &HttpGet::onRedirected);
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        inactivity_.start();
        if (!isSuccess(*reply_))
            return;
        const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
        total_ = length.isValid() ? length.toLongLong() : -1;
    });
    connect(reply_, &QNetworkReply::readyRead, this, &HttpGet::onReadyRead);
    connect(reply_, &QNetworkReply::finished, this, &HttpGet::onFinished);
    inactivity_.setInterval(inactivityLimit_);
    inactivity_.start();
}

void HttpGet::cancel() {
    inactivity_.stop();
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

void HttpGet::onRedirected(const QUrl& next) {
    inactivity_.start();
    if (!isWebAddress(next))
        return fail(notWebAddress(next));
    if (current_.scheme().compare(u"https", Qt::CaseInsensitive) == 0 &&
        next.scheme().compare(u"https", Qt::CaseInsensitive) != 0)
        return fail(QStringLiteral("The server sent the secure transfer on to the insecure "
                                   "address \"%1\".")
                        .arg(next.toString()));
    current_ = next;
    emit reply_->redirectAllowed();
}

// Only the body of a successful answer is passed on: an error page is read
// and dropped (the failure is reported when it ends), never taken for the file.
void HttpGet::onReadyRead() {
    inactivity_.start();
    const QByteArray data = reply_->readAll();
    if (!isSuccess(*reply_))
        return;
    received_ += data.size();
    emit received(data);
}

QString HttpGet::failureReason() const {
    const int status = statusOf(*reply_);
    if (status >= 400 || (status != 0 && reply_->error() == QNetworkReply::NoError))
        return answered(*reply_);
    if (status / 100 == 3 && reply_->error() == QNetworkReply::ProtocolUnknownError)
        return notWebAddress(reply_->header(QNetworkRequest::LocationHeader).toUrl());
    return reply_->errorString();
}

void HttpGet::onFinished() {
    inactivity_.stop();
    if (reply_->bytesAvailable() > 0) {
        onReadyRead();
        if (!reply_)
            return;
    }
    if (reply_->error() != QNetworkReply::NoError || !isSuccess(*reply_))
        return fail(failureReason());
    if (total_ >= 0 && received_ != total_)
        return fail(
            QStringLiteral("The transfer ended after %1 of %2 bytes.").arg(received_).arg(total_));
    release();
    emit completed();
}
