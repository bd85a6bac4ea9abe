/*
 * Runs the network commands of the built program against an HttpTestServer in this process. The
 * server serves an INI catalogue whose addresses point back at it, and downloads as byte patterns,
 * some with chunked, cut-short or slow bodies. Tests that expect a request use runQueltaServing,
 * which keeps this thread's event loop turning so the server can answer. init() and cleanup()
 * reset the catalogue copy, the output folder and the request log around each test, so every test
 * starts with nothing fetched or downloaded.
 */
#include "QueltaRun.h"
#include "core/net/Catalogue.h"
#include "support/HttpTestServer.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using Reply = HttpTestServer::Reply;
using Fault = HttpTestServer::Fault;

namespace {

// The byte at i is 7·i plus one for every 251 bytes, so i = 1 gives 7 and i = 251 gives (1757 + 1)
// & 0xff = 222. The second term means bytes 256 apart always differ, so a shifted or repeated
// stretch of a download never compares equal.
QByteArray pattern(qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

// Lists the requests in the order the server received them, as method and path, e.g. "GET
// /MP3s.ini", so a test can check the whole sequence against one list.
QStringList requestedPaths(const HttpTestServer& server) {
    QStringList paths;
    for (const HttpTestServer::Request& request : server.requests())
        paths << QString::fromLatin1(request.method + ' ' + request.path);
    return paths;
}

} // namespace

// `quelta catalogue fetch|list|get` and `quelta get` against a loopback
// server: what arrives in the files, what the server was asked for, exit
// codes for every kind of failure.
class NetCommandTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        // The window's name, so that Catalogue::localCopyPath() is its local copy.
        QCoreApplication::setApplicationName(QStringLiteral("Quelta Pro"));
        // Routes set here serve every test; other tests add their own as they need them.
        server_.route("/MP3s.ini", Reply::ok(document()));
        server_.route("/latest1.mp3", Reply::ok(pattern(300000)));
        // The pick is served with the Chunked fault, so a get by number also covers a chunked
        // body.
        server_.route("/pick2.mp3", Reply::ok(pattern(5000), Fault::Chunked));
    }

    void init() {
        // Removes any copy an earlier test fetched, so commands that need a catalogue give 3
        // unless this test fetches one.
        QFile::remove(Catalogue::localCopyPath());
        // Replacing the pointer destroys the previous QTemporaryDir and its contents, so each
        // test's output folder starts empty.
        out_ = std::make_unique<QTemporaryDir>();
    }

    void fetchKeepsTheWindowsCopyAndListShowsIt() {
        const QueltaResult fetched = fetch({"catalogue", "fetch"});
        QCOMPARE(fetched.exitCode, 0);
        // The fetched copy must equal the served document byte for byte, CRLF endings included.
        QCOMPARE(readBytes(Catalogue::localCopyPath()), document());
        QCOMPARE(requestedPaths(server_), QStringList{"GET /MP3s.ini"});

        // runQuelta blocks this thread's event loop, so the server could not answer here; the list
        // has to come from the copy fetched above.
        const QueltaResult listed = runQuelta({"--json", "catalogue", "list"});
        QCOMPARE(listed.exitCode, 0);
        QStringList entries;
        for (const QJsonObject& entry : listed.jsonLines())
            entries << QStringLiteral("%1 %2 %3 %4")
                           .arg(entry["type"].toString())
                           .arg(entry["number"].toInt())
                           .arg(entry["name"].toString(), entry["url"].toString());
        // [Latest]'s Name1 and Name2 list as 1 and 2, and [picks]' Name1 and Name2 as 6 and 7. The
        // entry with only a name has an empty address, and Latest Two is listed even though its
        // address has no route.
        QCOMPARE(entries,
                 QStringList({"entry 1 Latest One " + url("/latest1.mp3"),
                              "entry 2 Latest Two " + url("/latest2.mp3"), "entry 6 Only A Name ",
                              "entry 7 Second Pick " + url("/pick2.mp3")}));
    }

    void addressComesFromTheOptionOverTheEnvironment() {
        server_.route("/other.ini", Reply::ok("[Latest]\r\nName1=Elsewhere\r\n"));
        QCOMPARE(fetch({"catalogue", "fetch", "--url", url("/other.ini")}).exitCode, 0);
        QCOMPARE(requestedPaths(server_), QStringList{"GET /other.ini"});
        QVERIFY(runQuelta({"catalogue", "list"}).out.contains("Elsewhere"));
    }

    void getDownloadsAnEntryByNumberOrName() {
        QCOMPARE(fetch({"catalogue", "fetch"}).exitCode, 0);
        const QString named = out_->filePath("chosen.mp3");
        // Number 7 is the second pick, served chunked; -o gives the exact file to write.
        QCOMPARE(runQueltaServing({"catalogue", "get", "7", "-o", named}).exitCode, 0);
        QCOMPARE(readBytes(named), pattern(5000));
        // By name, without regard to case, into its own file name.
        QCOMPARE(runQueltaServing({"catalogue", "get", "latest one", "--out-dir", out_->path()})
                     .exitCode,
                 0);
        // With --out-dir the file takes the last part of its address, not the entry's name.
        QCOMPARE(readBytes(out_->filePath("latest1.mp3")), pattern(300000));
        // Only one catalogue request: each get resolves its entry from the local copy and asks for
        // just its file.
        QCOMPARE(requestedPaths(server_),
                 QStringList({"GET /MP3s.ini", "GET /pick2.mp3", "GET /latest1.mp3"}));
    }

    void getDownloadsAnAddressIntoItsOwnName() {
        // A bare address needs no catalogue; the JSON record gives where the file went and how
        // many bytes arrived.
        const QueltaResult result =
            runQueltaServing({"--json", "get", url("/latest1.mp3"), "--out-dir", out_->path()});
        QCOMPARE(result.exitCode, 0);
        const QJsonObject record = result.jsonLines().first();
        QCOMPARE(record["path"].toString(), out_->filePath("latest1.mp3"));
        QCOMPARE(record["bytes"].toInt(), 300000);
        QCOMPARE(readBytes(out_->filePath("latest1.mp3")), pattern(300000));
    }

    void exitCodes_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("requests");
        // These routes are added while the rows are built, which happens before exitCodes runs any
        // of them.
        server_.route("/missing.mp3", Reply{404, "Not Found", "no such file"});
        server_.route("/cut.mp3", Reply::ok(pattern(100000), Fault::CloseAfter, 5000));
        // An http address that redirects to a file: address must be refused with 7 just as the
        // direct one is, after its one request.
        server_.route("/to-file.mp3", Reply::redirect("file:///etc/passwd"));
        server_.route("/broken.ini", Reply{500, "Internal Server Error", "oops"});
        const auto row = [](const char* name, const QStringList& arguments, int exitCode,
                            const QStringList& requests) {
            QTest::newRow(name) << arguments << exitCode << requests;
        };
        // 5 is a failed transfer or server error, 7 a refused scheme, 2 an address with no file
        // name to save under, 3 no catalogue fetched, and 0 a dry run, which sends nothing.
        row("get: 404", {"get", url("/missing.mp3")}, 5, {"GET /missing.mp3"});
        row("get: body cut short", {"get", url("/cut.mp3")}, 5, {"GET /cut.mp3"});
        row("get: file address", {"get", "file:///etc/passwd"}, 7, {});
        row("get: ftp address", {"get", "ftp://127.0.0.1/x.mp3"}, 7, {});
        row("get: redirect to a file address", {"get", url("/to-file.mp3")}, 7,
            {"GET /to-file.mp3"});
        row("get: address without a file name", {"get", url("/")}, 2, {});
        row("get: dry run", {"get", "-n", url("/latest1.mp3")}, 0, {});
        row("fetch: server error", {"catalogue", "fetch", "--url", url("/broken.ini")}, 5,
            {"GET /broken.ini"});
        row("fetch: refused address", {"catalogue", "fetch", "--url", "file:///etc/hosts"}, 7, {});
        row("list: nothing fetched", {"catalogue", "list"}, 3, {});
        row("get: nothing fetched", {"catalogue", "get", "1"}, 3, {});
    }
    void exitCodes() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QStringList, requests);
        // Makes the current folder out_, so a stray download without -o would land where the
        // empty-folder check below sees it.
        QVERIFY(QDir::setCurrent(out_->path())); // where a download without -o goes
        const QueltaResult result = runQueltaServing(arguments);
        QCOMPARE(result.exitCode, exitCode);
        if (exitCode != 0)
            QVERIFY2(!result.err.isEmpty(), "a failure says why");
        QCOMPARE(requestedPaths(server_), requests);
        // Hidden files count too, so a leftover partial file whose name starts with a dot also
        // fails the row.
        QCOMPARE(QDir(out_->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        // A failed fetch must not leave a local copy either; init() removed any earlier one.
        QVERIFY(!QFile::exists(Catalogue::localCopyPath()));
    }

    void entryThatIsNotThereOrHasNoAddress_data() {
        QTest::addColumn<QString>("entry");
        // 26 is past every number, 3 is a number no name fills, and the last row's entry has no
        // URL line.
        QTest::newRow("number past the end") << "26";
        QTest::newRow("number of an empty entry") << "3";
        QTest::newRow("name nobody gave") << "Nothing Like It";
        QTest::newRow("entry without an address") << "Only A Name";
    }
    void entryThatIsNotThereOrHasNoAddress() {
        QFETCH(QString, entry);
        QCOMPARE(fetch({"catalogue", "fetch"}).exitCode, 0);
        const QueltaResult result = runQueltaServing({"catalogue", "get", entry});
        QCOMPARE(result.exitCode, 3);
        QVERIFY(!result.err.isEmpty());
        // The fetch is the only request: nothing is downloaded for an entry that cannot be
        // resolved.
        QCOMPARE(requestedPaths(server_), QStringList{"GET /MP3s.ini"});
    }

    void existingFileIsKeptUnlessOverwriteIsAsked() {
        const QString target = out_->filePath("latest1.mp3");
        writeBytes(target, "mine");
        // Without --on-exist an existing target fails with 1.
        QCOMPARE(runQueltaServing({"get", url("/latest1.mp3"), "-o", target}).exitCode, 1);
        QCOMPARE(runQueltaServing({"get", url("/latest1.mp3"), "-o", target, "--on-exist", "skip"})
                     .exitCode,
                 0);
        QCOMPARE(readBytes(target), QByteArray("mine"));
        // Neither the refusal nor the skip sent a request, and the four bytes written above are
        // intact.
        QCOMPARE(requestedPaths(server_), QStringList());
        QCOMPARE(
            runQueltaServing({"get", url("/latest1.mp3"), "-o", target, "--on-exist", "overwrite"})
                .exitCode,
            0);
        // overwrite downloads and replaces the four bytes with the full 300000.
        QCOMPARE(readBytes(target), pattern(300000));
    }

    void interruptedDownloadLeavesNothing() {
        // 1000 bytes every 20 ms makes the million-byte body last about 20 s, long after the
        // signal below.
        Reply slow = Reply::ok(pattern(1000000), Fault::Drip);
        slow.dripBytes = 1000;
        slow.dripMs = 20;
        server_.route("/slow.mp3", slow);
        // The process is driven directly so the test can signal it mid-download; qWaitFor keeps
        // events flowing so the server goes on dripping.
        QProcess quelta;
        quelta.start(queltaProgram(), {"get", url("/slow.mp3"), "--out-dir", out_->path()});
        // Waits for the request to reach the server, then 300 ms more so part of the body has
        // arrived and a partial file could exist.
        QVERIFY(QTest::qWaitFor([&] { return !server_.requests().isEmpty(); }, 30000));
        QTest::qWait(300);
        // SIGINT, as a terminal's Ctrl-C sends, rather than QProcess's terminate or kill.
        QCOMPARE(::kill(static_cast<pid_t>(quelta.processId()), SIGINT), 0);
        QVERIFY(QTest::qWaitFor([&] { return quelta.state() == QProcess::NotRunning; }, 10000));
        // The program must end with 130, 128 plus SIGINT's number 2, the code shells give a run
        // stopped by Ctrl-C.
        QCOMPARE(quelta.exitCode(), 130);
        QCOMPARE(QDir(out_->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // Without this, requestedPaths in the next test would also list this test's requests.
    void cleanup() { server_.clearRequests(); }

  private:
    QString url(const QByteArray& path) const { return server_.url(path).toString(); }

    // Two latest files, an entry with a name alone and a second pick with both.
    QByteArray document() const {
        // Lines end in CRLF, and each address is built from url() on every call, so it always
        // points at this server.
        return "[Latest]\r\nName1=Latest One\r\nURL1=" + url("/latest1.mp3").toUtf8() +
               "\r\nName2=Latest Two\r\nURL2=" + url("/latest2.mp3").toUtf8() +
               "\r\n[picks]\r\nName1=Only A Name\r\nName2=Second Pick\r\nURL2=" +
               url("/pick2.mp3").toUtf8() + "\r\n";
    }

    QueltaResult fetch(const QStringList& arguments) {
        // QUELTA_CATALOGUE_URL is added to the inherited environment; a --url in arguments still
        // takes precedence over it.
        return runQueltaServing(arguments, {{"QUELTA_CATALOGUE_URL", url("/MP3s.ini")}});
    }

    HttpTestServer server_;
    std::unique_ptr<QTemporaryDir> out_;
};

QTEST_GUILESS_MAIN(NetCommandTest)
#include "NetCommandTest.moc"
