/*
 * Tests that the slot connected to HttpGet::received may cancel, fail or restart the request while
 * the transfer is still delivering data. The lambda collects every piece, acts once on the first
 * piece, and the other lambdas record completions and failures. firstPiece marks where the first
 * request's data stops counting.
 */
#include "core/net/HttpGet.h"

#include "support/HttpTestServer.h"
#include "support/TestFiles.h"

#include <QTest>

using Reply = HttpTestServer::Reply;

class HttpGetTest : public QObject {
    Q_OBJECT
  private slots:
    // A receiver may cancel, fail or start again from inside received(), that
    // is inside curl: nothing of the dropped request arrives after that, a
    // failure is reported once, and a new request arrives whole.
    void receiverMayStopOrRestart_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("fail") << "fail";
        QTest::newRow("restart") << "restart";
    }
    void receiverMayStopOrRestart() {
        QFETCH(QString, action);
        HttpTestServer server;
        const QByteArray body = varyingBytes(2 * 1024 * 1024);
        server.route("/a", Reply::ok(body));
        HttpGet get;
        QByteArray arrived;
        QStringList failures;
        int completions = 0;
        qsizetype firstPiece = -1; // what had arrived when the receiver acted
        connect(&get, &HttpGet::received, this, [&](const QByteArray& data) {
            arrived += data;
            // The action happens once; later pieces are only collected, so after a restart all of
            // the new request's data lands after firstPiece.
            if (firstPiece >= 0)
                return;
            firstPiece = arrived.size();
            if (action == u"cancel")
                get.cancel();
            else if (action == u"fail")
                get.fail(QStringLiteral("stopped by the receiver"));
            else
                get.start(server.url("/a"));
        });
        connect(&get, &HttpGet::completed, this, [&] { ++completions; });
        connect(&get, &HttpGet::failed, this, [&](const QString& reason) { failures << reason; });
        get.start(server.url("/a"));
        QTRY_VERIFY_WITH_TIMEOUT(firstPiece >= 0, 10000);
        // The 2 MiB body must arrive in more than one piece, or the action would fall after the
        // transfer had ended.
        QVERIFY(firstPiece > 0 && firstPiece < body.size());
        if (action == u"restart") {
            QTRY_COMPARE_WITH_TIMEOUT(completions, 1, 10000);
            // The data after firstPiece must equal the body exactly, so nothing more of the first
            // request arrived after the restart.
            QCOMPARE(arrived.sliced(firstPiece), body);
            QCOMPARE(server.requests().size(), 2);
        } else {
            // Waits 300 ms for any late data or completion from the dropped request.
            QTest::qWait(300);
            QCOMPARE(arrived.size(), firstPiece);
            QCOMPARE(completions, 0);
        }
        QCOMPARE(failures,
                 action == u"fail" ? QStringList{"stopped by the receiver"} : QStringList{});
        // In every case nothing is running at the end: a restart has finished, and the other
        // actions stopped the request.
        QCOMPARE(get.isRunning(), false);
    }
};

QTEST_GUILESS_MAIN(HttpGetTest)
#include "HttpGetTest.moc"
