/*
 * Runs fetchDocument against a local HttpTestServer and compares the returned status and body with
 * each data row. It also checks for success, or for an error containing the row's fragment. Every
 * request the server logged, redirect hops included, must carry the caller's User-Agent. A second
 * test calls request_stop on a std::stop_source from a timer while the server stalls, and expects
 * a stopped, failed result with no body.
 */
#include "core/net/DocumentFetch.h"

#include "support/HttpTestServer.h"

#include <QTest>
#include <QTimer>

using Reply = HttpTestServer::Reply;

class DocumentFetchTest : public QObject {
    Q_OBJECT
  private slots:
    // The final answer's status and body, the error of any other; the
    // request's headers go with every hop.
    void fetchesTheFinalAnswer_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure"); // empty: taken
        QTest::newRow("found") << QByteArray("/doc") << 200 << QByteArray("document") << "";
        QTest::newRow("after two redirects")
            << QByteArray("/first") << 200 << QByteArray("document") << "";
        // A 404 keeps its status but drops the error page's body, and the error text must name the
        // code.
        QTest::newRow("not found") << QByteArray("/missing") << 404 << QByteArray() << "404";
        // A 200 answer can still fail: the 2000-byte body must come back empty, with an error
        // saying it is longer than allowed.
        QTest::newRow("too long") << QByteArray("/long") << 200 << QByteArray() << "longer than";
    }
    void fetchesTheFinalAnswer() {
        QFETCH(QByteArray, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        HttpTestServer server;
        server.route("/doc", Reply::ok("document"));
        server.route("/first", Reply::redirect("/second", 301));
        server.route("/second", Reply::redirect("/doc", 307));
        server.route("/long", Reply::ok(QByteArray(2000, 'x')));
        Reply missing = Reply::ok("<html>error page</html>");
        missing.status = 404;
        missing.reason = "Not Found";
        server.route("/missing", missing);

        const FetchedDocument document =
            fetchDocument({server.url(path), {{"User-Agent", "Tester/1.0"}}, 1000});
        QCOMPARE(document.status, status);
        QCOMPARE(document.body, body);
        // Success rows need document.ok(); failure rows only need the fragment in the error, which
        // is printed if the check fails.
        QVERIFY2(failure.isEmpty() ? document.ok() : document.error.contains(failure),
                 qPrintable(document.error));
        // Without this guard the header loop below would pass with no requests at all.
        QVERIFY(!server.requests().isEmpty());
        for (const HttpTestServer::Request& request : server.requests())
            QCOMPARE(request.headers.value("user-agent"), QByteArray("Tester/1.0"));
    }

    void aStopBeforeTheAnswerEndsTheFetch() {
        HttpTestServer server;
        server.route("/stall",
                     Reply::ok(QByteArray(100, 'x'), HttpTestServer::Fault::StallAfter, 10));
        std::stop_source stop;
        // The timer fires through this thread's event loop, so fetchDocument must keep events
        // flowing while it waits, or the stop would never be requested.
        QTimer::singleShot(200, [&stop] { stop.request_stop(); });
        const FetchedDocument document = fetchDocument({server.url("/stall")}, stop.get_token());
        QVERIFY(document.stopped);
        QVERIFY(!document.ok());
        // Bytes that arrived before the stop are not handed back.
        QVERIFY(document.body.isEmpty());
    }
};

QTEST_GUILESS_MAIN(DocumentFetchTest)
#include "DocumentFetchTest.moc"
