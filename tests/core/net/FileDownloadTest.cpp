/*
 * Drives FSProgDL end to end against local HttpTestServer instances. Each test sets a target file
 * in a temporary folder, starts a download by address and waits through runToEnd for the first
 * downloadComplete or downloadFailed. Data rows describe server replies with faults, framings,
 * content codings and redirect chains. The checks compare stored bytes, byte counts and the folder
 * listing, so no partial or temporary file may remain after success or failure. init() empties the
 * folder before every function and row, and every test calls setTargetFile before startDownload.
 */
#include "core/ComponentError.h"
#include "core/net/FSProgDL.h"
#include "support/FileSizeLimit.h"
#include "support/HttpTestServer.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Fault = HttpTestServer::Fault;
using Reply = HttpTestServer::Reply;
using namespace std::chrono_literals;

namespace {

// The outcome of one download: the reason when it failed.
struct Outcome {
    bool completed = false;
    // Empty on completion; otherwise the first argument of the first downloadFailed, or runToEnd's
    // own time-out text.
    QString failure;
};

// Waits up to 10 seconds while processing events, until either signal is seen. The spies are
// created after startDownload, so the tests rely on results arriving later through the event loop
// rather than from inside startDownload itself.
Outcome runToEnd(FSProgDL& download) {
    QSignalSpy completed(&download, &FSProgDL::downloadComplete);
    QSignalSpy failed(&download, &FSProgDL::downloadFailed);
    if (!QTest::qWaitFor([&] { return !completed.isEmpty() || !failed.isEmpty(); }, 10000))
        return {false, QStringLiteral("neither completed nor failed")};
    // If both signals were seen, completed is still reported true, and the failure text is kept
    // beside it.
    return {!completed.isEmpty(), failed.isEmpty() ? QString() : failed.at(0).at(0).toString()};
}

} // namespace

class FileDownloadTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Most tests share this one name, so clearing the folder between rows keeps each row's checks
    // independent.
    QString target() const { return dir_.filePath(QStringLiteral("tune.mp3")); }
    QStringList files() const {
        // Hidden and system entries are listed too, so a leftover dot-file from a partial download
        // breaks the equality checks.
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

  private slots:
    // Runs before every test function and every data row, because dir_ lives as long as the test
    // object.
    void init() {
        for (const QString& name : files())
            QFile::remove(dir_.filePath(name));
    }

    // Each framing of a complete body arrives byte for byte; the counts end at its size.
    void completeBodiesArriveWhole_data() {
        QTest::addColumn<Reply>("reply");
        const QByteArray body = varyingBytes(300000);
        Reply drip = Reply::ok(body, Fault::Drip);
        drip.dripBytes = 40000;
        QTest::newRow("content-length") << Reply::ok(body);
        QTest::newRow("no length, ends at close") << Reply::ok(body, Fault::NoLength);
        QTest::newRow("chunked") << Reply::ok(body, Fault::Chunked);
        QTest::newRow("drip") << drip;
        // An empty body must still produce the file, with both counts at zero.
        QTest::newRow("empty file") << Reply::ok({});
        Reply sameLengthTwice = Reply::ok(body);
        // This header repeats the length the server already sends, so the client sees two equal
        // lengths and must accept them. Two different lengths are refused in failuresLeaveNoFile.
        sameLengthTwice.headers = {{"Content-Length", QByteArray::number(body.size())}};
        QTest::newRow("the same length twice") << sameLengthTwice;
    }
    void completeBodiesArriveWhole() {
        QFETCH(Reply, reply);
        HttpTestServer server;
        server.route("/a.mp3", reply);
        FSProgDL download;
        QSignalSpy progress(&download, &FSProgDL::downloadProgress);
        download.setTargetFile(target());
        download.startDownload(server.url("/a.mp3").toString());
        const Outcome outcome = runToEnd(download);
        QVERIFY2(outcome.completed, qPrintable(outcome.failure));
        QCOMPARE(readBytes(target()), reply.body);
        // Only the target is listed, so any name used while receiving must be gone.
        QCOMPARE(files(), QStringList{"tune.mp3"});
        QVERIFY(!progress.isEmpty());
        // Both counts end at the body size, including the framings where the size is only known
        // when the connection closes.
        QCOMPARE(download.bytesReceived(), reply.body.size());
        QCOMPARE(download.totalBytes(), reply.body.size());
        // The client must ask for identity coding; decodesCompressedBodies covers servers that
        // ignore the request.
        QCOMPARE(server.requests().value(0).headers.value("accept-encoding"), "identity");
    }

    // Chains are followed hop by hop, with absolute, rooted and relative
    // addresses; the file's length is the final answer's, never that of a
    // redirect's own body. Repeated, because a wrong hand-over between hops
    // shows only now and then.
    void followsRedirectChains_data() {
        QTest::addColumn<int>("hops");
        QTest::addColumn<int>("runs");
        QTest::addColumn<QString>("failure"); // empty: the file arrives
        QTest::newRow("1 hop") << 1 << 25 << "";
        QTest::newRow("3 hops") << 3 << 10 << "";
        QTest::newRow("12 hops") << 12 << 5 << "";
        QTest::newRow("20 hops, the most") << 20 << 2 << "";
        QTest::newRow("21 hops") << 21 << 2 << "Too many redirects";
        QTest::newRow("loop") << -1 << 2 << "Too many redirects";
    }
    void followsRedirectChains() {
        QFETCH(int, hops);
        QFETCH(int, runs);
        QFETCH(QString, failure);
        HttpTestServer server;
        const QByteArray body = varyingBytes(1024 * 1024);
        const QByteArray page =
            "<html><body>This file has moved.</body></html>" + QByteArray(120, ' ');
        const int statuses[] = {301, 302, 303, 307, 308};
        // A negative hop count builds a loop of three redirects, hop0 to hop3, with hop3 pointing
        // back to hop0.
        const int last = hops < 0 ? 3 : hops;
        for (int n = 0; n < last; ++n) {
            const QByteArray next = "/d/hop" + QByteArray::number(n + 1);
            // The Location form rotates with n. n%3==0 gives an absolute URL and 1 a rooted path.
            // 2 gives the path with its first three characters cut, so for n=2 "/d/hop3" becomes
            // "hop3", resolved against /d/.
            const QByteArray location = n % 3 == 0   ? server.url(next).toEncoded()
                                        : n % 3 == 1 ? next
                                                     : next.mid(3); // relative to /d/
            // Statuses cycle through 301, 302, 303, 307 and 308, so chains of five or more hops
            // use every kind.
            Reply redirect = Reply::redirect(location, statuses[n % 5]);
            // The page is 166 bytes, so a client that kept a redirect's length would report 166
            // instead of the file's 1 MiB.
            redirect.body = page; // a length of its own
            server.route("/d/hop" + QByteArray::number(n), redirect);
        }
        server.route("/d/hop" + QByteArray::number(last),
                     hops < 0 ? Reply::redirect("/d/hop0") : Reply::ok(body));
        // Each run uses a fresh FSProgDL with the same target, so a later run must replace the
        // file an earlier run left.
        for (int run = 0; run < runs; ++run) {
            FSProgDL download;
            download.setTargetFile(target());
            download.startDownload(server.url("/d/hop0").toString());
            const Outcome outcome = runToEnd(download);
            if (failure.isEmpty()) {
                QVERIFY2(outcome.completed, qPrintable(outcome.failure));
                QCOMPARE(readBytes(target()), body);
                QCOMPARE(download.totalBytes(), body.size());
            } else {
                QVERIFY2(outcome.failure.contains(failure), qPrintable(outcome.failure));
                // Failure rows never create the file, so the folder stays empty across all runs.
                QVERIFY(files().isEmpty());
            }
        }
        // Requests per run are hops+1 on success, for example 2 for one hop. On failure they are
        // 21: the first request plus 20 followed redirects, which is why 20 hops is the most that
        // can succeed.
        QCOMPARE(server.requests().size(), runs * (failure.isEmpty() ? hops + 1 : 21));
    }

    // A body the server compressed although "identity" was asked for is
    // stored decoded and counted as decoded; a coding we cannot read, damaged
    // data and a cut stream fail and keep the older file.
    void decodesCompressedBodies_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("failure"); // empty: the decoded file arrives
        const QByteArray body = varyingBytes(600000);
        Reply damaged = Reply::compressed(body, "gzip");
        // Flips bits in the middle byte of the compressed stream so that decoding meets damaged
        // data.
        damaged.body[damaged.body.size() / 2] = char(damaged.body[damaged.body.size() / 2] ^ 0x55);
        Reply twoMembers = Reply::compressed(body.first(1000), "gzip");
        // Two gzip members back to back, covering the first 1000 bytes and the rest; both must be
        // decoded and joined.
        twoMembers.body += HttpTestServer::compress(body.sliced(1000), "gzip");
        Reply cut = Reply::compressed(body, "gzip");
        // Drops the last 100 compressed bytes, so the compressed stream stops before its end.
        cut.body.chop(100);
        Reply brotli = Reply::ok(body);
        // Only the header names br and the body is plain; the expected error quotes that coding
        // name.
        brotli.headers = {{"Content-Encoding", "br"}};
        QTest::newRow("gzip") << Reply::compressed(body, "gzip") << "";
        QTest::newRow("deflate") << Reply::compressed(body, "deflate") << "";
        QTest::newRow("gzip, chunked") << Reply::compressed(body, "gzip", Fault::Chunked) << "";
        QTest::newRow("gzip, ends at close")
            << Reply::compressed(body, "gzip", Fault::NoLength) << "";
        QTest::newRow("two gzip members") << twoMembers << "";
        QTest::newRow("br") << brotli << "\"br\", which this program cannot read";
        QTest::newRow("damaged") << damaged << "damaged";
        QTest::newRow("cut") << cut << "ended before its end";
    }
    void decodesCompressedBodies() {
        QFETCH(Reply, reply);
        QFETCH(QString, failure);
        HttpTestServer server;
        server.route("/a.mp3", reply);
        // The older file must survive every failure row and be replaced only on success.
        writeBytes(target(), "older file");
        FSProgDL download;
        download.setTargetFile(target());
        download.startDownload(server.url("/a.mp3").toString());
        const Outcome outcome = runToEnd(download);
        if (failure.isEmpty()) {
            QVERIFY2(outcome.completed, qPrintable(outcome.failure));
            QCOMPARE(readBytes(target()), varyingBytes(600000));
            // Counts are of decoded bytes, 600000, not of the smaller compressed transfer.
            QCOMPARE(download.bytesReceived(), 600000);
            QCOMPARE(download.totalBytes(), 600000);
        } else {
            QVERIFY2(outcome.failure.contains(failure), qPrintable(outcome.failure));
            QCOMPARE(readBytes(target()), QByteArray("older file"));
        }
        QCOMPARE(files(), QStringList{"tune.mp3"});
    }

    // Every failure is reported with its cause, leaves nothing under the
    // target's name and an older file of that name as it was.
    void failuresLeaveNoFile_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("reason");
        const QByteArray body = varyingBytes(100000);
        Reply longer = Reply::ok(body);
        // Declares 150000 bytes but sends 100000, so the body ends short of its stated length.
        longer.declaredLength = 150000;
        Reply notFound = Reply::ok("<html>gone</html>");
        notFound.status = 404;
        notFound.reason = "Not Found";
        Reply broken = Reply::ok("<html>oops</html>", Fault::Chunked);
        broken.status = 500;
        broken.reason = "Internal Server Error";
        QTest::newRow("404") << notFound << "The server answered 404 Not Found.";
        QTest::newRow("500, chunked error page")
            << broken << "The server answered 500 Internal Server Error.";
        // Rows with an empty reason only need some non-empty failure, since every text contains
        // the empty string.
        QTest::newRow("closed mid-body") << Reply::ok(body, Fault::CloseAfter, 40000) << "";
        QTest::newRow("reset mid-body") << Reply::ok(body, Fault::ResetAfter, 40000) << "";
        QTest::newRow("chunked, cut") << Reply::ok(body, Fault::ChunkedCut, 40000) << "";
        QTest::newRow("shorter than declared") << longer << "";
        Reply twoLengths = Reply::ok(body);
        twoLengths.headers = {{"Content-Length", "40000"}};
        // The server's own length of 100000 and this 40000 disagree, which must be refused.
        QTest::newRow("two different lengths") << twoLengths << "no single length";
        QTest::newRow("stalled") << Reply::ok(body, Fault::StallAfter, 40000)
                                 << "Nothing arrived from the server for 0.5 seconds";
        QTest::newRow("redirect to file:")
            << Reply::redirect("file:///etc/hostname") << "not a web address";
        QTest::newRow("redirect to ftp:")
            << Reply::redirect("ftp://127.0.0.1/a.mp3") << "not a web address";
        QTest::newRow("redirect to data:")
            << Reply::redirect("data:text/plain,hi") << "not a web address";
    }
    void failuresLeaveNoFile() {
        QFETCH(Reply, reply);
        QFETCH(QString, reason);
        HttpTestServer server;
        server.route("/a.mp3", reply);
        writeBytes(target(), "older file");
        FSProgDL download;
        // Only a stall may wait for the time-out; every other fault is seen at once.
        download.setInactivityLimit(QTest::currentDataTag() == QLatin1String("stalled") ? 500ms
                                                                                        : 60s);
        download.setTargetFile(target());
        download.startDownload(server.url("/a.mp3").toString());
        const Outcome outcome = runToEnd(download);
        QVERIFY(!outcome.completed);
        QVERIFY2(!outcome.failure.isEmpty(), "a failure without a reason");
        QVERIFY2(outcome.failure.contains(reason), qPrintable(outcome.failure));
        QCOMPARE(readBytes(target()), QByteArray("older file"));
        QCOMPARE(files(), QStringList{"tune.mp3"});
        // After a failure the download must no longer count as running.
        QVERIFY(!download.isRunning());
    }

    // A write that fails says what the system said and leaves nothing.
    void writeFailureSaysWhy() {
        HttpTestServer server;
        server.route("/a.mp3", Reply::ok(varyingBytes(300000)));
        FSProgDL download;
        download.setTargetFile(target());
        // The limit object lives until the end of the test, covering the whole download. The
        // failure must carry the system's "File too large" wording together with the target path.
        const FileSizeLimit limit(100000);
        download.startDownload(server.url("/a.mp3").toString());
        const Outcome outcome = runToEnd(download);
        QVERIFY2(outcome.failure.contains(QStringLiteral("File too large")) &&
                     outcome.failure.contains(target()),
                 qPrintable(outcome.failure));
        QVERIFY(files().isEmpty());
    }

    void refusedConnectionIsReported() {
        quint16 closedPort = 0;
        {
            HttpTestServer server;
            closedPort = server.url("/").port();
        }
        FSProgDL download;
        download.setTargetFile(target());
        download.startDownload(QStringLiteral("http://127.0.0.1:%1/a.mp3").arg(closedPort));
        const Outcome outcome = runToEnd(download);
        QVERIFY(outcome.failure.contains(QStringLiteral("refused")));
        QVERIFY(files().isEmpty());
    }

    // Anything but an http or https address with a host is refused before a
    // request, and a running download goes on.
    void refusesOtherAddresses_data() {
        QTest::addColumn<QString>("address");
        // Covers empty and blank text, other schemes, bare and absolute paths, and http addresses
        // without a host; each row is named by its address.
        for (const char* address :
             {"", "   ", "file:///etc/passwd", "javascript:alert(1)", "ftp://127.0.0.1/a.mp3",
              "data:text/plain,hi", "a.mp3", "/tmp/a.mp3", "http://", "http:///a.mp3", "qrc:/x"})
            QTest::newRow(address) << QString::fromLatin1(address);
    }
    void refusesOtherAddresses() {
        QFETCH(QString, address);
        HttpTestServer server;
        const QByteArray body = varyingBytes(100000);
        Reply slow = Reply::ok(body, Fault::Drip);
        slow.dripBytes = 10000;
        server.route("/slow.mp3", slow);
        FSProgDL download;
        download.setTargetFile(target());
        download.startDownload(server.url("/slow.mp3").toString());
        // The target changes before the refused call, yet the running download still writes to the
        // first target, as the final check shows.
        download.setTargetFile(dir_.filePath(QStringLiteral("other.mp3")));
        // Refusal comes as a thrown ComponentError, not as a downloadFailed signal.
        QVERIFY_THROWS_EXCEPTION(ComponentError, download.startDownload(address));
        QVERIFY(download.isRunning());
        QVERIFY(runToEnd(download).completed);
        // Only the first download ever reached the server.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(readBytes(target()), body);
    }

    // An unwritable folder is found before anything is requested.
    void unwritableTargetIsRefusedFirst() {
        HttpTestServer server;
        server.route("/a.mp3", Reply::ok("x"));
        FSProgDL download;
        // The folder does not exist, so the refusal must come inside startDownload, before any
        // request.
        download.setTargetFile(dir_.filePath(QStringLiteral("no such folder/tune.mp3")));
        QVERIFY_THROWS_EXCEPTION(ComponentError,
                                 download.startDownload(server.url("/a.mp3").toString()));
        QVERIFY(server.requests().isEmpty());
    }

    // A new download stops the running one, whose data goes.
    void newDownloadReplacesTheRunningOne() {
        HttpTestServer server;
        const QByteArray body = varyingBytes(50000);
        server.route("/stalls.mp3", Reply::ok(varyingBytes(100000), Fault::StallAfter, 1000));
        server.route("/b.mp3", Reply::ok(body));
        FSProgDL download;
        QSignalSpy progress(&download, &FSProgDL::downloadProgress);
        download.setTargetFile(dir_.filePath(QStringLiteral("first.mp3")));
        download.startDownload(server.url("/stalls.mp3").toString());
        // Waits for the first progress, so the second start interrupts a download that has already
        // received data.
        QVERIFY(progress.wait(5000));
        download.setTargetFile(dir_.filePath(QStringLiteral("second.mp3")));
        download.startDownload(server.url("/b.mp3").toString());
        const Outcome outcome = runToEnd(download);
        QVERIFY2(outcome.completed, qPrintable(outcome.failure));
        QCOMPARE(readBytes(dir_.filePath(QStringLiteral("second.mp3"))), body);
        // first.mp3 must be gone, including anything the stalled download had stored.
        QCOMPARE(files(), QStringList{"second.mp3"});
    }

    // Sizes past 2 GiB keep their value; cancelling drops the data silently.
    void countsPastTwoGigabytes() {
        HttpTestServer server;
        Reply huge = Reply::ok(varyingBytes(65536), Fault::StallAfter, 65536);
        // 3000000000 exceeds the signed 32-bit maximum of 2147483647, so a total held in int would
        // be wrong.
        huge.declaredLength = 3000000000LL;
        server.route("/huge.mp3", huge);
        FSProgDL download;
        QSignalSpy failed(&download, &FSProgDL::downloadFailed);
        download.setTargetFile(target());
        download.startDownload(server.url("/huge.mp3").toString());
        // The server stalls after the 65536 bytes it has, so the count settles there.
        QTRY_COMPARE_WITH_TIMEOUT(download.bytesReceived(), 65536, 5000);
        QCOMPARE(download.totalBytes(), 3000000000LL);
        download.cancel();
        QVERIFY(files().isEmpty());
        // Gives any queued signal 50 ms to arrive; a cancel must not report a failure.
        QTest::qWait(50);
        QVERIFY(failed.isEmpty());
    }

    // Over HTTP/2 the file arrives whole within the windows the client
    // announced, which are bounded (a server may send no more than they allow
    // before the client has taken the data); a stream cut by the server fails
    // at once.
    void http2_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("failure"); // empty: the file arrives
        const QByteArray body = varyingBytes(3 * 1024 * 1024);
        Reply noLength = Reply::ok(body);
        noLength.sendLength = false;
        QTest::newRow("whole") << Reply::ok(body) << "";
        QTest::newRow("no length") << noLength << "";
        QTest::newRow("gzip") << Reply::compressed(body, "gzip") << "";
        QTest::newRow("closed mid-stream")
            << Reply::ok(body, Fault::CloseAfter, 500000) << "closed";
        QTest::newRow("reset mid-stream") << Reply::ok(body, Fault::ResetAfter, 500000) << "closed";
    }
    void http2() {
        QFETCH(Reply, reply);
        QFETCH(QString, failure);
        const TestCertificate certificate;
        const TestCertificate::Trust trust(certificate);
        // The reply is given to the constructor rather than routed; requesting /a.mp3 must open
        // exactly one HTTP/2 stream.
        HttpTestServer server(certificate.serverConfiguration(), reply);
        FSProgDL download;
        download.setInactivityLimit(60s);
        download.setTargetFile(target());
        download.startDownload(server.url("/a.mp3").toString());
        const Outcome outcome = runToEnd(download);
        QCOMPARE(server.http2Streams(), 1);
        constexpr qint64 MaxWindow = 32 * 1024 * 1024;
        QVERIFY(server.http2Windows().stream > 0 && server.http2Windows().stream <= MaxWindow);
        QVERIFY(server.http2Windows().session <= MaxWindow);
        if (failure.isEmpty()) {
            QVERIFY2(outcome.completed, qPrintable(outcome.failure));
            QCOMPARE(readBytes(target()), varyingBytes(3 * 1024 * 1024));
        } else {
            // Case is ignored, since the text only has to mention the closing in some form.
            QVERIFY2(outcome.failure.contains(failure, Qt::CaseInsensitive),
                     qPrintable(outcome.failure));
            QVERIFY(files().isEmpty());
        }
    }

    // https works with a certificate the client trusts, fails with one it
    // does not, and never continues as plain http.
    void https() {
        const TestCertificate certificate;
        HttpTestServer server(certificate.serverConfiguration());
        HttpTestServer plain;
        const QByteArray body = varyingBytes(70000);
        server.route("/a.mp3", Reply::ok(body));
        // The https server redirects down to a plain http server, which must never receive a
        // request.
        server.route("/down.mp3", Reply::redirect(plain.url("/a.mp3").toEncoded()));
        plain.route("/a.mp3", Reply::ok(body));
        {
            // Trust lasts only for this block; the last download runs without it and must fail on
            // the certificate.
            const TestCertificate::Trust trust(certificate);
            FSProgDL download;
            download.setTargetFile(target());
            download.startDownload(server.url("/a.mp3").toString());
            Outcome outcome = runToEnd(download);
            QVERIFY2(outcome.completed, qPrintable(outcome.failure));
            QCOMPARE(readBytes(target()), body);
            QFile::remove(target());
            download.startDownload(server.url("/down.mp3").toString());
            outcome = runToEnd(download);
            QVERIFY2(outcome.failure.contains(QStringLiteral("insecure")),
                     qPrintable(outcome.failure));
            QVERIFY(plain.requests().isEmpty());
        }
        // Removed so that the empty listing below reflects only the untrusted attempt.
        QFile::remove(target());
        FSProgDL download;
        download.setTargetFile(target());
        download.startDownload(server.url("/a.mp3").toString());
        const Outcome outcome = runToEnd(download);
        QVERIFY(!outcome.completed);
        QVERIFY2(outcome.failure.contains(QStringLiteral("certificate")),
                 qPrintable(outcome.failure));
        QVERIFY(files().isEmpty());
    }
};

QTEST_GUILESS_MAIN(FileDownloadTest)
#include "FileDownloadTest.moc"
