/*
 * Picks a proxy for each request from environment variables. queryProxy reads the variable for the
 * request's scheme, checks the host against no_proxy through bypasses, then parses the proxy
 * address; when no variable is set or the address cannot be used, Qt's system lookup decides.
 * bypasses walks the no_proxy list entry by entry, matching host names by domain suffix and IP
 * addresses by network.
 */
#include "core/net/ProxyRules.h"

#include <QHostAddress>
#include <QUrl>
#include <optional>

namespace {

constexpr quint16 DefaultProxyPort = 1080;

// The first of `names` that is set and not empty.
QString variable(std::initializer_list<const char*> names) {
    for (const char* name : names)
        if (const QString value = qEnvironmentVariable(name); !value.isEmpty())
            return value;
    return {};
}

QString proxyVariable(const QString& scheme) {
    // For http only lower-case http_proxy is read, while https and the all_proxy fallback accept
    // either case.
    const QString forScheme =
        scheme == u"https" ? variable({"https_proxy", "HTTPS_PROXY"}) : variable({"http_proxy"});
    return forScheme.isEmpty() ? variable({"all_proxy", "ALL_PROXY"}) : forScheme;
}

// A proxy address without a scheme is an http proxy; schemes Qt cannot use
// give nothing.
std::optional<QNetworkProxy> proxyAt(const QString& address) {
    const QUrl url(address.contains(u"://") ? address : QStringLiteral("http://") + address);
    const QString scheme = url.scheme().toLower();
    const auto type = scheme == u"http"                             ? QNetworkProxy::HttpProxy
                      : scheme == u"socks5" || scheme == u"socks5h" ? QNetworkProxy::Socks5Proxy
                                                                    : QNetworkProxy::NoProxy;
    if (type == QNetworkProxy::NoProxy || url.host().isEmpty())
        return std::nullopt;
    return QNetworkProxy(type, url.host(), quint16(url.port(DefaultProxyPort)), url.userName(),
                         url.password());
}

bool nameMatches(QStringView name, QStringView entry) {
    if (entry.endsWith(u'.'))
        entry.chop(1);
    if (entry.startsWith(u'.'))
        entry = entry.sliced(1);
    if (entry.size() > name.size())
        return false;
    const QStringView tail = name.last(entry.size());
    return tail.compare(entry, Qt::CaseInsensitive) == 0 &&
           (tail.size() == name.size() || name[name.size() - tail.size() - 1] == u'.');
}

// "address" or "address/bits"; bits missing or zero: the address alone.
bool addressMatches(const QHostAddress& address, QStringView entry) {
    const qsizetype slash = entry.indexOf(u'/');
    const QHostAddress network(entry.first(slash < 0 ? entry.size() : slash).toString());
    if (network.isNull() || network.protocol() != address.protocol())
        return false;
    const int fullLength = address.protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128;
    int bits = slash < 0 ? 0 : entry.sliced(slash + 1).toInt();
    if (bits == 0)
        bits = fullLength;
    return bits > 0 && bits <= fullLength && address.isInSubnet(network, bits);
}

} // namespace

QList<QNetworkProxy> ProxyRules::queryProxy(const QNetworkProxyQuery& query) {
    const QString address = proxyVariable(query.url().scheme().toLower());
    if (address.isEmpty())
        return systemProxyForQuery(query);
    // no_proxy is consulted only when a proxy variable is set; without one the system settings
    // decide alone.
    if (bypasses(query.peerHostName(), variable({"no_proxy", "NO_PROXY"})))
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    if (const std::optional<QNetworkProxy> proxy = proxyAt(address))
        return {*proxy};
    return systemProxyForQuery(query);
}

bool ProxyRules::bypasses(const QString& host, const QString& noProxy) {
    if (host.isEmpty() || noProxy.isEmpty())
        return false;
    if (noProxy == u"*")
        return true;
    const QHostAddress address(host);
    QStringView name(host);
    // The trailing dot is dropped from names only, so "host." is matched as "host".
    if (address.isNull() && name.endsWith(u'.'))
        name.chop(1);
    const auto isSeparator = [](QChar c) { return c == u',' || c == u' ' || c == u'\t'; };
    // Entries are split at commas, spaces or tabs; runs of separators yield no empty entries.
    for (qsizetype at = 0; at < noProxy.size();) {
        while (at < noProxy.size() && isSeparator(noProxy[at]))
            ++at;
        const qsizetype start = at;
        while (at < noProxy.size() && !isSeparator(noProxy[at]))
            ++at;
        const QStringView entry = QStringView(noProxy).sliced(start, at - start);
        if (!entry.isEmpty() &&
            (address.isNull() ? nameMatches(name, entry) : addressMatches(address, entry)))
            return true;
    }
    return false;
}
