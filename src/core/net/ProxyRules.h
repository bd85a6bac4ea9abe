#pragma once

#include <QNetworkProxyFactory>
#include <QString>

// The proxy for each request, chosen from the environment as curl chooses it
// (Qt's own lookup applies no_proxy by other rules):
// - http_proxy for http, https_proxy or HTTPS_PROXY for https, else
//   all_proxy or ALL_PROXY ("[http://|socks5://][user:password@]host[:port]",
//   port 1080 when missing); without any, the system's settings;
// - no proxy for hosts that no_proxy (or NO_PROXY) names: "*" alone names
//   every host; otherwise entries separated by commas or blanks, where a host
//   name matches an entry equal to it or ending in "." and the entry, without
//   regard to case, one leading and one trailing dot of the entry ignored
//   ("example.com" and ".example.com" both match www.example.com), and an IP
//   address matches the same address or a network that holds it
//   ("10.0.0.0/8", "fd00::/8").
class ProxyRules : public QNetworkProxyFactory {
  public:
    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override;

    // Whether the rules in `noProxy` send requests to `host` past the proxy.
    static bool bypasses(const QString& host, const QString& noProxy);
};
