/*
 * Checks that ProxyRules makes the same proxy-or-direct choice as curl for each host and no_proxy
 * value, and that the FSProgDL downloader follows that choice. Before each test and each data row,
 * init clears the proxy variables and points http_proxy at a port where nothing listens, so only
 * the variable set by the row decides the outcome. cleanup removes them again afterwards. Each row
 * is checked twice: against curl's verbose output and against ProxyRules::queryProxy. The download
 * test then shows the dead proxy making a download fail, and a no_proxy entry letting it reach a
 * local server.
 */
#include "core/net/ProxyRules.h"

#include "core/net/FSProgDL.h"
#include "support/HttpTestServer.h"
#include "support/TestFiles.h"
#include "support/Tools.h"

#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr auto Proxy = "http://127.0.0.1:9"; // nothing listens: every attempt fails at once

// Whether curl sends a request for `host` through the proxy: its verbose
// output names the address it tries. A direct attempt goes to 127.0.0.2 (or
// the host's own address), which refuses it as well.
bool curlUsesProxy(const QString& host) {
    // A host holding a colon is taken as an IPv6 literal and wrapped in brackets so the URL stays
    // valid, e.g. "::1" becomes "[::1]".
    const QString address = host.contains(u':') ? u'[' + host + u']' : host;
    const ToolResult result =
        runTool(QStringLiteral("curl"),
                {"-sv", "--connect-timeout", "2", "--resolve", host + ":9:127.0.0.2",
                 QStringLiteral("http://%1:9/").arg(address)});
    // A negative exit code means curl could not be started; throwing keeps that from being read as
    // a direct connection.
    if (result.exitCode < 0)
        throw std::runtime_error("curl did not run");
    return result.err.contains("Trying 127.0.0.1:9");
}

// Builds the same URL as curlUsesProxy and asks ProxyRules about it; an empty list or a NoProxy
// first entry counts as direct, and only the first entry is looked at.
bool weUseProxy(const QString& host) {
    const QString address = host.contains(u':') ? u'[' + host + u']' : host;
    ProxyRules rules;
    const QList<QNetworkProxy> proxies =
        rules.queryProxy(QNetworkProxyQuery(QUrl(QStringLiteral("http://%1:9/").arg(address))));
    return !proxies.isEmpty() && proxies.first().type() != QNetworkProxy::NoProxy;
}

} // namespace

class ProxyRulesTest : public QObject {
    Q_OBJECT
  private slots:
    // Runs before every data row, so a proxy variable left in the environment, or set by the
    // previous row, cannot decide the result.
    void init() {
        for (const char* name :
             {"no_proxy", "NO_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
        qputenv("http_proxy", Proxy);
    }
    // Removes both spellings of no_proxy because rows set either one.
    void cleanup() {
        qunsetenv("http_proxy");
        qunsetenv("no_proxy");
        qunsetenv("NO_PROXY");
    }

    // The same choice as curl's, row by row.
    void bypassesLikeCurl_data() {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("noProxy");
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("proxied");
        // The data tag joins variable, value and host, e.g. "no_proxy=example, files.example".
        const auto row = [](const char* variable, const char* noProxy, const char* host,
                            bool proxied) {
            QTest::addRow("%s=%s, %s", variable, noProxy, host)
                << QByteArray(variable) << QByteArray(noProxy) << QString::fromLatin1(host)
                << proxied;
        };
        // An empty value proxies everything and a lone "*" bypasses everything; a name matches
        // itself and its subdomains at a dot boundary but not a bare suffix ("filesexample"); a
        // leading or trailing dot and letter case do not matter.
        row("no_proxy", "", "files.example", true);
        row("no_proxy", "*", "files.example", false);
        row("no_proxy", "example", "example", false);
        row("no_proxy", "example", "files.example", false);
        row("no_proxy", "example", "filesexample", true);
        row("no_proxy", ".example", "example", false);
        row("no_proxy", ".example", "a.b.example", false);
        row("no_proxy", "example.", "files.example", false);
        row("no_proxy", "EXAMPLE", "Files.Example", false);
        // Commas, doubled commas, blanks and tabs all separate entries; "*.example" is not a
        // wildcard, and a "*" inside a list does not bypass every host.
        row("no_proxy", "other.test, example", "files.example", false);
        row("no_proxy", "other.test,,example", "files.example", false);
        row("no_proxy", "other.test example", "files.example", false);
        row("no_proxy", "other.test\texample", "files.example", false);
        row("no_proxy", "*.example", "files.example", true);
        row("no_proxy", "*,example", "files.test", true);
        row("no_proxy", "files.example", "example", true);
        row("NO_PROXY", "example", "files.example", false);
        // Address entries match by CIDR range or exact address only: "localhost" is not resolved,
        // and "0.0.5" is no suffix match for 127.0.0.5.
        row("no_proxy", "127.0.0.0/8", "127.0.0.5", false);
        row("no_proxy", "127.0.0.5", "127.0.0.5", false);
        row("no_proxy", "127.0.0.6", "127.0.0.5", true);
        row("no_proxy", "127.0.1.0/24", "127.0.0.5", true);
        row("no_proxy", "localhost", "127.0.0.5", true);
        row("no_proxy", "0.0.5", "127.0.0.5", true);
    }
    void bypassesLikeCurl() {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, noProxy);
        QFETCH(QString, host);
        QFETCH(bool, proxied);
        // Set only for this row; cleanup removes it before the next one.
        qputenv(variable.constData(), noProxy);
        QCOMPARE(curlUsesProxy(host), proxied);
        QCOMPARE(weUseProxy(host), proxied);
    }

    // The downloader asks these rules: through the (dead) proxy it fails,
    // past it the file arrives.
    void downloadsFollowTheRules() {
        // First start: http_proxy names the dead proxy and there is no no_proxy, so the download
        // must fail without the server ever seeing a request.
        HttpTestServer server;
        server.route("/a.mp3", HttpTestServer::Reply::ok("tune"));
        QTemporaryDir dir;
        FSProgDL download;
        download.setTargetFile(dir.filePath(QStringLiteral("a.mp3")));
        QSignalSpy completed(&download, &FSProgDL::downloadComplete);
        QSignalSpy failed(&download, &FSProgDL::downloadFailed);
        download.startDownload(server.url("/a.mp3").toString());
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
        QVERIFY(server.requests().isEmpty());
        // Both loopback spellings are listed, split at ", " as in the table rows, so the server's
        // URL matches one of them and the second start goes direct.
        qputenv("no_proxy", "localhost, 127.0.0.1");
        // The same FSProgDL object is started again after its failure; the two spies count
        // completions and failures separately.
        download.startDownload(server.url("/a.mp3").toString());
        QTRY_COMPARE_WITH_TIMEOUT(completed.size(), 1, 10000);
        QCOMPARE(readBytes(dir.filePath(QStringLiteral("a.mp3"))), QByteArray("tune"));
    }
};

QTEST_GUILESS_MAIN(ProxyRulesTest)
#include "ProxyRulesTest.moc"
