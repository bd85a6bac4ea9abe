/*
 * Tests Inet::fetchUrl against a loopback HttpTestServer and the Catalogue helpers that store and
 * locate the downloaded catalogue. Each fetch is judged by which of Inet's fetched or failed
 * signals fires, exactly one of them being expected. The rows cover how the body is framed and
 * encoded, the size limit as measured on decoded bytes, and bodies whose end cannot be told from a
 * dropped connection. The address test changes both QSettings and the environment, so it clears
 * them first and removes the setting again at the end.
 */
#include "core/ComponentError.h"
#include "core/net/Catalogue.h"
#include "core/net/Inet.h"
#include "support/HttpTestServer.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Fault = HttpTestServer::Fault;
using Reply = HttpTestServer::Reply;

class CatalogueTransferTest : public QObject {
    Q_OBJECT
  private slots:
    // The whole document, decoded, however it is framed; a document past the
    // size limit is refused even when the server declares no length, and one
    // whose end the server does not mark (a reset could not be told from it).
    void fetchesTheWholeDocumentUpToTheLimit_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("failure"); // empty: taken
        // Each repetition is 40 bytes, so the body is 2000 bytes, enough to be split into several
        // chunks in the chunked rows.
        const QByteArray text =
            QByteArray("[Latest]\r\nName1=a\r\nURL1=http://h/a.mp3\r\n").repeated(50);
        // The failure text puts Inet::SizeLimit at 1048576 bytes; a body of exactly that size
        // passes and limit + 'x' is one byte over.
        const QByteArray limit(Inet::SizeLimit, 'x');
        const QString unmarked = QStringLiteral("neither the length of the document nor its end");
        // The server sends the whole body and then resets without a Content-Length, so a complete
        // body looks the same as a cut one and must be refused.
        Reply resetAfterAll = Reply::ok(text, Fault::ResetAfter, text.size());
        resetAfterAll.sendLength = false;
        QTest::newRow("content-length") << Reply::ok(text) << text << "";
        QTest::newRow("chunked") << Reply::ok(text, Fault::Chunked) << text << "";
        QTest::newRow("gzip") << Reply::compressed(text, "gzip") << text << "";
        QTest::newRow("deflate, chunked")
            << Reply::compressed(text, "deflate", Fault::Chunked) << text << "";
        QTest::newRow("exactly the limit") << Reply::ok(limit) << limit << "";
        QTest::newRow("one byte more")
            << Reply::ok(limit + 'x') << QByteArray() << "larger than 1048576";
        QTest::newRow("one byte more, chunked")
            << Reply::ok(limit + 'x', Fault::Chunked) << QByteArray() << "larger than 1048576";
        // The gzip body on the wire is far smaller than the limit; only its decoded size goes
        // over, so the limit has to apply after decoding.
        QTest::newRow("gzip, more than the limit decoded")
            << Reply::compressed(limit + 'x', "gzip") << QByteArray() << "larger than 1048576";
        QTest::newRow("no length, ends at close")
            << Reply::ok(text, Fault::NoLength) << QByteArray() << unmarked;
        QTest::newRow("no length, reset after the body")
            << resetAfterAll << QByteArray() << unmarked;
        // A Content-Encoding other than gzip or deflate cannot be decoded, so the fetch fails
        // instead of handing over encoded bytes.
        QTest::newRow("other coding") << [&] {
            Reply reply = Reply::ok(text);
            reply.headers = {{"Content-Encoding", "compress"}};
            return reply;
        }() << QByteArray() << "cannot read";
    }
    void fetchesTheWholeDocumentUpToTheLimit() {
        QFETCH(Reply, reply);
        QFETCH(QByteArray, document);
        QFETCH(QString, failure);
        HttpTestServer server;
        server.route("/MP3s.ini", reply);
        Inet inet;
        QSignalSpy fetched(&inet, &Inet::fetched);
        QSignalSpy failed(&inet, &Inet::failed);
        inet.fetchUrl(server.url("/MP3s.ini").toString());
        // Waits up to ten seconds for the first signal of either kind, then checks which one it
        // was.
        QTRY_COMPARE_WITH_TIMEOUT(fetched.size() + failed.size(), 1, 10000);
        if (failure.isEmpty()) {
            QCOMPARE(fetched.size(), 1);
            QCOMPARE(fetched.at(0).at(0).toByteArray(), document);
        } else {
            QCOMPARE(failed.size(), 1);
            QVERIFY2(failed.at(0).at(0).toString().contains(failure),
                     qPrintable(failed.at(0).at(0).toString()));
        }
        QVERIFY(!inet.isRunning());
    }

    // HTTP/2 marks the end of every body, so no length is needed there.
    void takesAnHttp2DocumentWithoutLength() {
        // The Trust object keeps the test certificate trusted while it lives, so the TLS server
        // can be reached; http2Streams() then confirms that the request really went over HTTP/2.
        const TestCertificate certificate;
        const TestCertificate::Trust trust(certificate);
        const QByteArray text = "[Latest]\r\nName1=a\r\n";
        Reply reply = Reply::ok(text);
        reply.sendLength = false;
        HttpTestServer server(certificate.serverConfiguration(), reply);
        Inet inet;
        QSignalSpy fetched(&inet, &Inet::fetched);
        QSignalSpy failed(&inet, &Inet::failed);
        inet.fetchUrl(server.url("/MP3s.ini").toString());
        QTRY_COMPARE_WITH_TIMEOUT(fetched.size() + failed.size(), 1, 10000);
        QCOMPARE(fetched.value(0).value(0).toByteArray(), text);
        QCOMPARE(server.http2Streams(), 1);
    }

    void refusesOtherAddressesBeforeAnyRequest() {
        Inet inet;
        // A file URL and an empty string throw synchronously, so no request starts and isRunning()
        // stays false.
        QVERIFY_THROWS_EXCEPTION(ComponentError,
                                 inet.fetchUrl(QStringLiteral("file:///etc/passwd")));
        QVERIFY_THROWS_EXCEPTION(ComponentError, inet.fetchUrl(QString()));
        QVERIFY(!inet.isRunning());
    }

    // A shorter catalogue never leaves the tail of a longer one, and the
    // folder is made when it is missing.
    void storesTheCopyWholeAndAlone() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("new folder/MP3s.ini"));
        // The 5000-byte copy is replaced by a 5-byte one, so the file must be truncated, not
        // overwritten in place; listing the folder shows that no temporary file is left beside it.
        Catalogue::store(QByteArray(5000, 'a'), path);
        Catalogue::store("short", path);
        QCOMPARE(readBytes(path), QByteArray("short"));
        QCOMPARE(QDir(dir.filePath(QStringLiteral("new folder"))).entryList(QDir::Files),
                 QStringList{"MP3s.ini"});
    }

    void storeFailsWithAReason() {
        QTemporaryDir dir;
        // A plain file named "file" stands where the folder would have to be made, so store cannot
        // create it and must throw.
        writeBytes(dir.filePath(QStringLiteral("file")), "x");
        QVERIFY_THROWS_EXCEPTION(
            ComponentError, Catalogue::store("x", dir.filePath(QStringLiteral("file/MP3s.ini"))));
    }

    // The setting first, then the environment, then the built-in address.
    void addressComesFromSettingThenEnvironment() {
        // Both sources are cleared first, so the built-in address is the only one left.
        QSettings().remove(QStringLiteral("catalogue/url"));
        qunsetenv("QUELTA_CATALOGUE_URL");
        QCOMPARE(Catalogue::address(), QString::fromLatin1(Catalogue::DefaultAddress));
        QVERIFY(QUrl(Catalogue::address()).path() == QStringLiteral("/MP3s.ini"));
        qputenv("QUELTA_CATALOGUE_URL", "http://127.0.0.1:1/env.ini");
        QCOMPARE(Catalogue::address(), QStringLiteral("http://127.0.0.1:1/env.ini"));
        QSettings().setValue(QStringLiteral("catalogue/url"), QStringLiteral("http://h/set.ini"));
        QCOMPARE(Catalogue::address(), QStringLiteral("http://h/set.ini"));
        QSettings().remove(QStringLiteral("catalogue/url"));
    }
};

QTEST_GUILESS_MAIN(CatalogueTransferTest)
#include "CatalogueTransferTest.moc"
