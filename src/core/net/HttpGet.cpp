#include "core/net/HttpGet.h"

#include "core/ComponentError.h"
#include "core/net/ProxyRules.h"

#include <QNetworkProxy>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <algorithm>
#include <curl/curl.h>
#include <limits>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::chrono::milliseconds GatheringTime{20};

bool isWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

bool isHttps(const QUrl& url) {
    return url.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
}

bool isSuccess(int status) {
    return status / 100 == 2;
}

// The Content-Length, its repeated lines joined with ", ". Lengths that differ
// leave the end of the body unknown (RFC 9110 8.6), so they are refused.
qint64 declaredLength(const QByteArray& header) {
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

QString notWebAddress(const QUrl& next) {
    return QStringLiteral("The server sent the transfer on to \"%1\", which is not a web "
                          "address (http or https).")
        .arg(next.toString());
}

// Adds the authorities that the program added to Qt's default configuration
// (a test's own certificate, say) to those of the system, which curl loaded.
// Read for each connection, so that a change applies to the next one.
CURLcode addTrustedAuthorities(CURL*, void* context, void*) {
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(context));
    for (const QSslCertificate& certificate :
         QSslConfiguration::defaultConfiguration().caCertificates()) {
        const QByteArray der = certificate.toDer();
        const auto* at = reinterpret_cast<const unsigned char*>(der.constData());
        if (X509* x509 = d2i_X509(nullptr, &at, der.size())) {
            X509_STORE_add_cert(store, x509); // fails only for one already there
            X509_free(x509);
        }
    }
    ERR_clear_error();
    return CURLE_OK;
}

// curl's form of the proxy that ProxyRules chose; nullopt for none.
std::optional<QNetworkProxy> proxyFor(const QUrl& url) {
    ProxyRules rules;
    const QList<QNetworkProxy> proxies = rules.queryProxy(QNetworkProxyQuery(url));
    if (proxies.isEmpty())
        return std::nullopt;
    const QNetworkProxy& proxy = proxies.first();
    if (proxy.type() != QNetworkProxy::HttpProxy && proxy.type() != QNetworkProxy::Socks5Proxy)
        return std::nullopt;
    return proxy;
}

void setProxy(CURL* easy, const QUrl& url) {
    const std::optional<QNetworkProxy> proxy = proxyFor(url);
    if (!proxy) {
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
        return;
    }
    // Qt's SOCKS5 proxy resolves host names itself, as socks5h does.
    QUrl address;
    address.setScheme(proxy->type() == QNetworkProxy::Socks5Proxy ? QStringLiteral("socks5h")
                                                                  : QStringLiteral("http"));
    address.setHost(proxy->hostName());
    address.setPort(proxy->port());
    curl_easy_setopt(easy, CURLOPT_PROXY, address.toEncoded().constData());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    if (!proxy->user().isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxy->user().toUtf8().constData());
        curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxy->password().toUtf8().constData());
    }
}

} // namespace

// One hop. Its callbacks find the HttpGet through `owner`, which is cleared
// when the hop is dropped, so that a hop dropped inside a callback only makes
// curl stop it.
struct HttpGet::Request {
    Request(HttpGet& get, const QUrl& url, const QList<std::pair<QByteArray, QByteArray>>& headers);
    ~Request();
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    // The values of a header of the answer, each line's in turn.
    QByteArrayList values(QByteArrayView name) const;
    QByteArray header(QByteArrayView name) const { return values(name).join(", "); }
    bool isHttp2() const;

    static size_t onHeaderLine(char* data, size_t, size_t size, void* request);
    static size_t onBodyData(char* data, size_t, size_t size, void* request);

    HttpGet* owner;
    CURL* easy = curl_easy_init();
    CURLM* multi = nullptr; // the one it was added to
    curl_slist* requestHeaders = nullptr;
    char error[CURL_ERROR_SIZE] = {};
    int status = 0;
    QByteArray reason;
    bool headEnded = false; // trailers may follow
    QList<std::pair<QByteArray, QByteArray>> answerHeaders;
};

HttpGet::Request::Request(HttpGet& get, const QUrl& url,
                          const QList<std::pair<QByteArray, QByteArray>>& headers)
    : owner(&get) {
    if (!easy)
        throw ComponentError(QStringLiteral("The transfer could not be set up."));
    // A header set again replaces the earlier one. Without one of the
    // caller's, the User-Agent stays the one Qt sent for this program.
    QList<std::pair<QByteArray, QByteArray>> sent{{"Accept-Encoding", "identity"},
                                                  {"User-Agent", "Mozilla/5.0"}};
    for (const auto& [name, value] : headers) {
        const auto same = std::find_if(sent.begin(), sent.end(), [&](const auto& header) {
            return header.first.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (same != sent.end())
            same->second = value;
        else
            sent.append({name, value});
    }
    for (const auto& [name, value] : sent)
        requestHeaders = curl_slist_append(requestHeaders, name + ": " + value);
    curl_easy_setopt(easy, CURLOPT_URL, url.toEncoded().constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, long(ReadBufferSize));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, requestHeaders);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Request::onHeaderLine);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Request::onBodyData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &addTrustedAuthorities);
    // A cached store would keep the authorities of an earlier connection.
    curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    setProxy(easy, url);
}

HttpGet::Request::~Request() {
    if (multi)
        curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_slist_free_all(requestHeaders);
}

QByteArrayList HttpGet::Request::values(QByteArrayView name) const {
    QByteArrayList found;
    for (const auto& [headerName, value] : answerHeaders)
        if (headerName.compare(name, Qt::CaseInsensitive) == 0)
            found.append(value);
    return found;
}

bool HttpGet::Request::isHttp2() const {
    long version = 0;
    curl_easy_getinfo(easy, CURLINFO_HTTP_VERSION, &version);
    return version >= CURL_HTTP_VERSION_2_0;
}

// Each line of the head, the status line first, an empty line last; interim
// (1xx) answers come before the final one.
size_t HttpGet::Request::onHeaderLine(char* data, size_t, size_t size, void* request) {
    auto& hop = *static_cast<Request*>(request);
    if (!hop.owner)
        return CURL_WRITEFUNC_ERROR;
    const QByteArray line = QByteArray(data, qsizetype(size)).trimmed();
    if (line.startsWith("HTTP/")) {
        const QList<QByteArray> parts = line.split(' ');
        hop.status = parts.value(1).toInt();
        hop.reason = parts.mid(2).join(' ');
        hop.answerHeaders.clear();
        hop.headEnded = false;
    } else if (hop.headEnded) {
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        hop.answerHeaders.append({line.first(colon).trimmed(), line.sliced(colon + 1).trimmed()});
    } else if (line.isEmpty() && hop.status >= 200) {
        hop.headEnded = true;
        hop.owner->onHead();
    }
    return hop.owner ? size : CURL_WRITEFUNC_ERROR;
}

size_t HttpGet::Request::onBodyData(char* data, size_t, size_t size, void* request) {
    auto& hop = *static_cast<Request*>(request);
    if (hop.owner)
        hop.owner->onBody(QByteArrayView(data, qsizetype(size)));
    return hop.owner ? size : CURL_WRITEFUNC_ERROR;
}

// Runs curl's multi handle on the event loop: a socket notifier for each
// socket curl watches, a timer for its time-outs. Inside curl (a callback of
// a transfer), curl's handles cannot be changed: hops dropped or added there
// wait until curl has returned.
class HttpGet::Driver {
  public:
    explicit Driver(HttpGet& owner);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    void add(Request& request);
    void drop(std::unique_ptr<Request> request);

  private:
    struct Watch {
        std::unique_ptr<QSocketNotifier> read;
        std::unique_ptr<QSocketNotifier> write;
    };

    static int onSocket(CURL*, curl_socket_t socket, int what, void* driver, void*);
    static int onTimer(CURLM*, long milliseconds, void* driver);
    void watch(std::unique_ptr<QSocketNotifier>& notifier, curl_socket_t socket,
               QSocketNotifier::Type type, bool wanted);
    void unwatch(std::unique_ptr<QSocketNotifier>& notifier);
    void act(curl_socket_t socket, int events);
    void settle();

    HttpGet& owner_;
    CURLM* multi_;
    QTimer timer_;
    std::unordered_map<curl_socket_t, Watch> watches_;
    int depth_ = 0;  // nested calls into curl
    int acting_ = 0; // nested calls of act()
    std::vector<std::unique_ptr<Request>> dropped_;
    std::vector<Request*> waiting_;
};

HttpGet::Driver::Driver(HttpGet& owner) : owner_(owner) {
    static const CURLcode initialized = curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = initialized == CURLE_OK ? curl_multi_init() : nullptr;
    if (!multi_)
        throw ComponentError(QStringLiteral("The transfer library could not be set up."));
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &Driver::onSocket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &Driver::onTimer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, &owner_, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

HttpGet::Driver::~Driver() {
    dropped_.clear();
    curl_multi_cleanup(multi_);
    for (auto& [socket, watch] : watches_) {
        unwatch(watch.read);
        unwatch(watch.write);
    }
}

void HttpGet::Driver::add(Request& request) {
    if (depth_ > 0)
        return waiting_.push_back(&request);
    request.multi = multi_;
    curl_multi_add_handle(multi_, request.easy);
}

void HttpGet::Driver::drop(std::unique_ptr<Request> request) {
    request->owner = nullptr;
    std::erase(waiting_, request.get());
    if (depth_ > 0)
        dropped_.push_back(std::move(request));
}

int HttpGet::Driver::onSocket(CURL*, curl_socket_t socket, int what, void* driver, void*) {
    auto& self = *static_cast<Driver*>(driver);
    if (what == CURL_POLL_REMOVE) {
        if (const auto found = self.watches_.find(socket); found != self.watches_.end()) {
            self.unwatch(found->second.read);
            self.unwatch(found->second.write);
            self.watches_.erase(found);
        }
        return 0;
    }
    Watch& watch = self.watches_[socket];
    self.watch(watch.read, socket, QSocketNotifier::Read, what & CURL_POLL_IN);
    self.watch(watch.write, socket, QSocketNotifier::Write, what & CURL_POLL_OUT);
    return 0;
}

int HttpGet::Driver::onTimer(CURLM*, long milliseconds, void* driver) {
    auto& timer = static_cast<Driver*>(driver)->timer_;
    if (milliseconds < 0)
        timer.stop();
    else
        timer.start(int(std::min<long>(milliseconds, std::numeric_limits<int>::max())));
    return 0;
}

void HttpGet::Driver::watch(std::unique_ptr<QSocketNotifier>& notifier, curl_socket_t socket,
                            QSocketNotifier::Type type, bool wanted) {
    if (notifier) {
        notifier->setEnabled(wanted);
        return;
    }
    if (!wanted)
        return;
    notifier = std::make_unique<QSocketNotifier>(socket, type);
    const int events = type == QSocketNotifier::Read ? CURL_CSELECT_IN : CURL_CSELECT_OUT;
    QObject::connect(notifier.get(), &QSocketNotifier::activated, &owner_,
                     [this, socket, events] { act(socket, events); });
}

// Its socket number may come back for a new socket at once, so the notifier
// stops now; while a notifier's signal may be on the stack, it goes later.
void HttpGet::Driver::unwatch(std::unique_ptr<QSocketNotifier>& notifier) {
    if (!notifier)
        return;
    notifier->setEnabled(false);
    if (acting_ > 0)
        notifier.release()->deleteLater();
    notifier.reset();
}

void HttpGet::Driver::act(curl_socket_t socket, int events) {
    int running = 0;
    ++acting_;
    ++depth_;
    curl_multi_socket_action(multi_, socket, events, &running);
    --depth_;
    settle();
    --acting_;
}

// What waited for curl to return, then the transfers that ended.
void HttpGet::Driver::settle() {
    if (depth_ > 0)
        return;
    dropped_.clear();
    for (Request* request : std::exchange(waiting_, {}))
        add(*request);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        if (owner_.request_ && owner_.request_->easy == message->easy_handle)
            owner_.onDone(message->data.result);
    }
}

HttpGet::HttpGet(QObject* parent) : QObject(parent), driver_(std::make_unique<Driver>(*this)) {
    gathering_.setSingleShot(true);
    gathering_.setInterval(GatheringTime);
    connect(&gathering_, &QTimer::timeout, this, [this] {
        if (request_)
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

// One hop: a fresh request, whose status and length are its own.
void HttpGet::send(const QUrl& url) {
    current_ = url;
    arrived_ = 0;
    declared_ = -1;
    decoder_.reset();
    request_ = std::make_unique<Request>(*this, url, headers_);
    driver_->add(*request_);
    inactivity_.setInterval(inactivityLimit_);
    inactivity_.start();
}

void HttpGet::cancel() {
    inactivity_.stop();
    gathering_.stop();
    gathered_.clear();
    if (request_)
        release();
}

void HttpGet::fail(const QString& reason) {
    cancel();
    emit failed(reason);
}

// No callback of the hop reaches us after this.
void HttpGet::release() {
    driver_->drop(std::move(request_));
}

void HttpGet::onHead() {
    inactivity_.start();
    status_ = request_->status;
    if (!isSuccess(status_))
        return;
    try {
        declared_ = -1;
        if (const QByteArrayList lengths = request_->values("Content-Length"); !lengths.isEmpty())
            declared_ = declaredLength(lengths.join(", "));
        decoder_ = ContentDecoder::forCoding(request_->header("Content-Encoding"), ReadBufferSize);
    } catch (const ComponentError& error) {
        return fail(error.reason());
    }
    if (const QString fault = framingFault(); !fault.isEmpty())
        fail(fault);
}

QString HttpGet::framingFault() const {
    if (closeDelimitedAllowed_ || declared_ >= 0 ||
        request_->header("Transfer-Encoding").toLower().contains("chunked") || request_->isHttp2())
        return {};
    return QStringLiteral("The server gave neither the length of the document nor its end, so a "
                          "cut could not be told from a complete document; it was not taken.");
}

// Only the body of a successful answer is passed on: an error page or the
// body of a redirect is read and dropped, never taken for the file.
void HttpGet::onBody(QByteArrayView data) {
    inactivity_.start();
    if (!isSuccess(status_))
        return;
    arrived_ += data.size();
    if (!decoder_)
        return gather(data);
    try {
        decoder_->decode(data, [this](const QByteArray& piece) {
            gather(piece);
            return request_ != nullptr;
        });
    } catch (const ComponentError& error) {
        fail(error.reason());
    }
}

// Over TLS curl hands on a record (16 KiB at most) at a time; the pieces wait
// here until there are PieceSize bytes, the end, or a pause in the data, so
// that the file sees few large writes.
void HttpGet::gather(QByteArrayView data) {
    gathered_ += data;
    if (gathered_.size() >= PieceSize)
        take();
    else if (!gathering_.isActive())
        gathering_.start();
}

void HttpGet::take() {
    gathering_.stop();
    if (!gathered_.isEmpty())
        pass(std::exchange(gathered_, {}));
}

void HttpGet::pass(const QByteArray& data) {
    if (bodyLimit_ >= 0 && received_ + data.size() > bodyLimit_)
        return fail(tooLong_);
    received_ += data.size();
    emit received(data);
}

// curl's own text: what its error buffer says, with the system's reason.
QString HttpGet::curlReason(int result) const {
    QString reason = QString::fromUtf8(request_->error).trimmed();
    if (reason.isEmpty())
        reason = QString::fromUtf8(curl_easy_strerror(CURLcode(result)));
    long systemError = 0;
    curl_easy_getinfo(request_->easy, CURLINFO_OS_ERRNO, &systemError);
    if (const QString system = qt_error_string(int(systemError));
        systemError != 0 && !reason.contains(system))
        reason += QStringLiteral(" (%1)").arg(system);
    return reason;
}

QString HttpGet::failureReason(int result) const {
    if (status_ >= 400 || (status_ != 0 && result == CURLE_OK))
        return QStringLiteral("The server answered %1.")
            .arg(QStringLiteral("%1 %2")
                     .arg(status_)
                     .arg(QString::fromLatin1(request_->reason))
                     .trimmed());
    const bool cut = result == CURLE_PARTIAL_FILE || result == CURLE_RECV_ERROR ||
                     result == CURLE_HTTP2 || result == CURLE_HTTP2_STREAM;
    if (!cut || status_ == 0) {
        const QString reason = curlReason(result);
        return reason.endsWith(u'.') ? reason : reason + u'.';
    }
    const QString how =
        result == CURLE_PARTIAL_FILE
            ? QStringLiteral("the connection was closed.")
            : QStringLiteral("the connection was closed (%1).").arg(curlReason(result));
    if (declared_ >= 0)
        return QStringLiteral("The transfer ended after %1 of %2 bytes: %3")
            .arg(arrived_)
            .arg(declared_)
            .arg(how);
    return QStringLiteral("The transfer ended after %1 bytes, before the end of the file: %2")
        .arg(arrived_)
        .arg(how);
}

void HttpGet::onDone(int result) {
    inactivity_.stop();
    if (result == CURLE_OK) {
        take();
        if (!request_)
            return;
    }
    const int status = request_->status;
    if ((status == 301 || status == 302 || status == 303 || status == 307 || status == 308) &&
        !request_->header("Location").isEmpty())
        return follow();
    if (result != CURLE_OK || !isSuccess(status_))
        return fail(failureReason(result));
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
    const QUrl next = current_.resolved(QUrl::fromEncoded(request_->header("Location")));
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
