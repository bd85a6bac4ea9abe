/*
 * Tests the Ombri panel, which fetches a catalogue of MP3 entries over HTTP into a two-branch tree
 * and downloads a clicked entry into a file named in a Save dialog. Each case starts an
 * HttpTestServer and routes the catalogue and the files, some with faults such as cut bodies,
 * stalls or a slow drip. It then points an OmbriWindow at that server. The checks cover the tree,
 * the local copy at Catalogue::localCopyPath, the requests the server saw, the bar and byte-count
 * label, the messages, and the files left in the test's folder. init empties that folder and
 * deletes the local copy, so every case starts alike.
 */
#include "core/net/Catalogue.h"
#include "gui/app/Controls.h"
#include "support/HttpTestServer.h"
#include "support/TestFiles.h"
#include "support/TestWindow.h"
#include "support/TreeClicks.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

using Fault = HttpTestServer::Fault;
using Reply = HttpTestServer::Reply;

namespace {

// A catalogue of `latest` latest files and `picks` picks, each named after its
// place and downloadable from `server` at /latestN.mp3 or /pickN.mp3.
QByteArray catalogue(const HttpTestServer& server, int latest, int picks,
                     const QByteArray& label = "") {
    // Lines end in CRLF and the numbering restarts at 1 in each section; for example latest = 2
    // gives Name1/URL1 and Name2/URL2 under [Latest], and the second section header is the
    // lower-case [picks].
    QByteArray text = "[Latest]\r\n";
    for (int n = 1; n <= latest; ++n)
        text += "Name" + QByteArray::number(n) + "=" + label + "Latest " + QByteArray::number(n) +
                "\r\nURL" + QByteArray::number(n) + "=" +
                server.url("/latest" + QByteArray::number(n) + ".mp3").toEncoded() + "\r\n";
    text += "[picks]\r\n";
    for (int n = 1; n <= picks; ++n)
        text += "Name" + QByteArray::number(n) + "=" + label + "Pick " + QByteArray::number(n) +
                "\r\nURL" + QByteArray::number(n) + "=" +
                server.url("/pick" + QByteArray::number(n) + ".mp3").toEncoded() + "\r\n";
    return text;
}

// Repeatable bytes for comparing bodies: byte i is (7i + i/251 + seed) mod 256, so size 3 with
// seed 0 gives 0, 7, 14; the i/251 term keeps the bytes from repeating every 256.
QByteArray pattern(qint64 size, char seed = 0) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251 + seed) & 0xff);
    return bytes;
}

// The captions under each branch, the branches first: "Latest MP3s|a|b|..".
QStringList branches(QTreeWidget& tree) {
    // One string per top-level item: its caption, then its children's captions, joined with '|'.
    QStringList shown;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem* branch = tree.topLevelItem(i);
        QStringList captions{branch->text(0)};
        for (int c = 0; c < branch->childCount(); ++c)
            captions << branch->child(c)->text(0);
        shown << captions.join('|');
    }
    return shown;
}

// count captions, with the first shown ones numbered and the rest empty; numbered("Pick ", 4, 2)
// gives "Pick 1", "Pick 2", "", "".
QStringList numbered(const QString& prefix, int count, int shown) {
    QStringList captions;
    for (int n = 1; n <= count; ++n)
        captions << (n <= shown ? prefix + QString::number(n) : QString());
    return captions;
}

// The window pointed at `server`'s catalogue, on the Ombri panel.
struct OmbriWindow {
    explicit OmbriWindow(const HttpTestServer& server) {
        // The catalogue address is set in the services before build, and the Ombri panel is shown
        // right after.
        t.services.catalogueAddress = server.url("/MP3s.ini").toString();
        showPanel(t.build(), "Ombri");
    }
    // Object names of the Retrieve button, the tree, the download bar and the byte-count label.
    QPushButton& retrieve() { return *t.control<QPushButton>("FlatBttn13"); }
    QTreeWidget& tree() { return *t.control<QTreeWidget>("Ombri1"); }
    FloatProgressBar& bar() { return *t.control<FloatProgressBar>("dl"); }
    QString byteCount() { return t.control<QLabel>("Label47")->text(); }

    // Clicks "Retrieve MP3 List" and waits for the button to come back.
    void retrieveList() {
        retrieve().click();
        // The button goes disabled at once and comes back only when the retrieval ends, whether it
        // succeeds or fails; the wait is up to 40 s.
        QVERIFY(!retrieve().isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(retrieve().isEnabled(), 40000);
    }
    TestWindow t;
};

} // namespace

class OmbriPanelTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Targets go in a folder kept across cases and emptied by init.
    QString target(const QString& name = QStringLiteral("tune.mp3")) const {
        return dir_.filePath(name);
    }
    QStringList files() const {
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

  private slots:
    void init() {
        for (const QString& name : files())
            QFile::remove(dir_.filePath(name));
        // The stored catalogue copy is removed too, so no case sees another case's document.
        QFile::remove(Catalogue::localCopyPath());
    }

    // Always the two branches with 5 and 20 entries, whatever the catalogue
    // holds; the document is stored as it came.
    void retrievalShowsTheCatalogue_data() {
        QTest::addColumn<int>("latest");
        QTest::addColumn<int>("picks");
        QTest::addColumn<bool>("errorPage");
        QTest::newRow("complete") << 5 << 20 << false;
        QTest::newRow("short") << 2 << 3 << false;
        QTest::newRow("a sixth latest and a 21st pick") << 6 << 21 << false;
        QTest::newRow("error page with status 200") << 0 << 0 << true;
    }
    void retrievalShowsTheCatalogue() {
        QFETCH(int, latest);
        QFETCH(int, picks);
        QFETCH(bool, errorPage);
        HttpTestServer server;
        const QByteArray document =
            errorPage ? QByteArray("<html><body>Service unavailable</body></html>")
                      : catalogue(server, latest, picks);
        server.route("/MP3s.ini", Reply::ok(document));
        OmbriWindow w(server);
        // The tree is empty before the retrieval.
        QCOMPARE(w.tree().topLevelItemCount(), 0);
        w.retrieveList();
        // For the "short" row the first string is "Latest MP3s|Latest 1|Latest 2|||": always five
        // children, the ones past the catalogue blank, and a sixth latest or a 21st pick dropped.
        QCOMPARE(
            branches(w.tree()),
            QStringList({(QStringList{"Latest MP3s"} + numbered("Latest ", 5, latest)).join('|'),
                         (QStringList{"Our Picks"} + numbered("Pick ", 20, picks)).join('|')}));
        QStringList keys;
        for (QTreeWidgetItemIterator it(&w.tree()); *it; ++it) {
            keys << TreeNodes::keyOf(**it);
            QVERIFY(!(*it)->isExpanded());
        }
        // Keys are fixed by place, Name1..Name5 under "Latest" and Pick1..Pick20 under "picks",
        // whatever the catalogue held.
        QCOMPARE(keys, QStringList{"Latest"} + numbered("Name", 5, 5) + QStringList{"picks"} +
                           numbered("Pick", 20, 20));
        // The local copy holds the served bytes exactly, even the HTML error page.
        QCOMPARE(readBytes(Catalogue::localCopyPath()), document);
        QVERIFY(w.t.messages->shown.isEmpty());
    }

    // A second retrieval replaces the tree and the copy, a shorter copy leaving
    // nothing of the longer one.
    void secondRetrievalReplacesTheTree() {
        HttpTestServer server;
        server.route("/MP3s.ini", Reply::ok(catalogue(server, 5, 20, "old ")));
        OmbriWindow w(server);
        w.retrieveList();
        // The "new " labels tell this document from the old one; it has one entry per branch.
        const QByteArray shorter = catalogue(server, 1, 1, "new ");
        server.route("/MP3s.ini", Reply::ok(shorter));
        w.retrieveList();
        QCOMPARE(w.tree().topLevelItemCount(), 2);
        QCOMPARE(TreeNodes::find(w.tree(), "Name1")->text(0), QStringLiteral("new Latest 1"));
        // Pick2 is still there, but its caption is now blank.
        QCOMPARE(TreeNodes::find(w.tree(), "Pick2")->text(0), QString());
        // The copy is exactly the shorter document, with no tail left from the longer one.
        QCOMPARE(readBytes(Catalogue::localCopyPath()), shorter);
    }

    // A failed retrieval says why, gives the button back and keeps the local
    // copy byte for byte and the tree as they were.
    void failedRetrievalKeepsTheOldCatalogue_data() {
        QTest::addColumn<Reply>("reply");
        // Rows with an address are run in a separate window pointed at that address, and the
        // test's server must see no request from them.
        QTest::addColumn<QString>("address"); // empty: the server's
        const QByteArray document = pattern(20000);
        Reply notFound = Reply::ok("<html>gone</html>");
        notFound.status = 404;
        notFound.reason = "Not Found";
        Reply failing = Reply::ok("<html>oops</html>");
        failing.status = 500;
        failing.reason = "Internal Server Error";
        QTest::newRow("404") << notFound << "";
        QTest::newRow("500") << failing << "";
        QTest::newRow("closed mid-body") << Reply::ok(document, Fault::CloseAfter, 5000) << "";
        QTest::newRow("reset mid-body") << Reply::ok(document, Fault::ResetAfter, 5000) << "";
        QTest::newRow("chunked, cut") << Reply::ok(document, Fault::ChunkedCut, 5000) << "";
        // A 2 MiB body without a length, twice the size in the row's name, must fail the
        // retrieval.
        QTest::newRow("larger than 1 MiB")
            << Reply::ok(pattern(2 * 1024 * 1024), Fault::NoLength) << "";
        QTest::newRow("redirect to a file") << Reply::redirect("file:///etc/passwd") << "";
        QTest::newRow("no data for 30 s") << Reply::ok(document, Fault::StallAfter, 5000) << "";
        QTest::newRow("connection refused") << Reply() << "http://127.0.0.1:1/MP3s.ini";
        QTest::newRow("not a web address") << Reply() << "file:///etc/passwd";
    }
    void failedRetrievalKeepsTheOldCatalogue() {
        QFETCH(Reply, reply);
        QFETCH(QString, address);
        HttpTestServer server;
        const QByteArray old = catalogue(server, 5, 20, "old ");
        server.route("/MP3s.ini", Reply::ok(old));
        OmbriWindow w(server);
        w.retrieveList();
        const QStringList shown = branches(w.tree());
        server.route("/MP3s.ini", reply);
        // The requests are counted after the first retrieval, so that the other window adding none
        // can be checked.
        const qsizetype requestsBefore = server.requests().size();
        if (!address.isEmpty()) {
            // A window of its own, whose catalogue address is the one to test.
            TestWindow other;
            other.services.catalogueAddress = address;
            showPanel(other.build(), "Ombri");
            auto& button = *other.control<QPushButton>("FlatBttn13");
            button.click();
            QTRY_VERIFY_WITH_TIMEOUT(button.isEnabled(), 10000);
            QCOMPARE(other.messages->shown.size(), 1);
            QCOMPARE(other.messages->shown.at(0).title, QStringLiteral("ERROR"));
            // The error message must name the address it could not use.
            QVERIFY(other.messages->shown.at(0).text.contains(address));
            QCOMPARE(server.requests().size(), requestsBefore);
        } else {
            w.retrieveList();
            QCOMPARE(w.t.messages->shown.size(), 1);
            QCOMPARE(w.t.messages->shown.at(0).title, QStringLiteral("ERROR"));
            QCOMPARE(w.t.messages->shown.at(0).icon, MessageIcon::Error);
            // Only the title and icon are compared; the reason text is logged and varies with the
            // fault.
            qInfo() << w.t.messages->shown.at(0).text;
            QCOMPARE(branches(w.tree()), shown);
        }
        // In both branches the local copy is still the old document, byte for byte.
        QCOMPARE(readBytes(Catalogue::localCopyPath()), old);
    }

    // A click on an entry asks for a file name and downloads the entry's
    // address into it, in each framing, byte for byte, counting the bytes.
    void clickDownloadsTheEntry_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("fault");
        QTest::newRow("Name3, with length")
            << "Name3" << QByteArray("/latest3.mp3") << int(Fault::None);
        QTest::newRow("Pick3, no length")
            << "Pick3" << QByteArray("/pick3.mp3") << int(Fault::NoLength);
        QTest::newRow("Pick20, chunked")
            << "Pick20" << QByteArray("/pick20.mp3") << int(Fault::Chunked);
        QTest::newRow("Name5, drip") << "Name5" << QByteArray("/latest5.mp3") << int(Fault::Drip);
    }
    void clickDownloadsTheEntry() {
        QFETCH(QString, key);
        QFETCH(QByteArray, path);
        QFETCH(int, fault);
        HttpTestServer server;
        server.route("/MP3s.ini", Reply::ok(catalogue(server, 5, 20)));
        // Every entry has a file; only the right one may arrive.
        for (int n = 1; n <= 20; ++n) {
            // Every other entry gets a 1000-byte body with its own seed, so fetching the wrong
            // address would not match the 200000-byte body served at path.
            server.route("/latest" + QByteArray::number(n) + ".mp3", Reply::ok(pattern(1000, 'L')));
            server.route("/pick" + QByteArray::number(n) + ".mp3", Reply::ok(pattern(1000, 'P')));
        }
        const QByteArray body = pattern(200000);
        Reply reply = Reply::ok(body, Fault(fault));
        reply.dripBytes = 20000;
        server.route(path, reply);
        OmbriWindow w(server);
        w.retrieveList();
        // The bar is hidden and the label empty until a download starts; the bar appears as soon
        // as the accepted click begins one.
        QVERIFY(!w.bar().isVisible());
        QCOMPARE(w.byteCount(), QString());
        w.t.chooser->answer(target());
        clickNode(w.tree(), key);
        QVERIFY(w.bar().isVisible());
        QCOMPARE(w.t.chooser->calls.size(), 1);
        QCOMPARE(w.t.chooser->calls.at(0).kind, FileDialogKind::Save);
        QCOMPARE(w.t.chooser->calls.at(0).filter, QStringLiteral("MP3 Files |*.mp3"));
        // The label reads "received of total bytes", and it ends with the bar full and still
        // visible.
        QTRY_COMPARE_WITH_TIMEOUT(w.byteCount(), QStringLiteral("200000 of 200000 bytes"), 10000);
        QCOMPARE(readBytes(target()), body);
        // tune.mp3 is the only file, so no temporary file is left beside it.
        QCOMPARE(files(), QStringList{"tune.mp3"});
        QCOMPARE(server.requests().last().path, path);
        QCOMPARE(w.bar().value(), w.bar().maximum());
        QVERIFY(w.bar().isVisible());
        QVERIFY(w.t.messages->shown.isEmpty());
    }

    // Branches are no entries: no dialog, no request.
    void branchClickDoesNothing() {
        HttpTestServer server;
        server.route("/MP3s.ini", Reply::ok(catalogue(server, 5, 20)));
        OmbriWindow w(server);
        w.retrieveList();
        // Clicking the branch keys "Latest" and "picks" opens no dialog, and the only request is
        // still the catalogue.
        clickNode(w.tree(), "Latest");
        clickNode(w.tree(), "picks");
        QVERIFY(w.t.chooser->calls.isEmpty());
        QVERIFY(!w.bar().isVisible());
        QCOMPARE(server.requests().size(), 1);
    }

    // A cancelled dialog starts nothing, and a running download goes on.
    void cancelledDialogStartsNothing() {
        HttpTestServer server;
        server.route("/MP3s.ini", Reply::ok(catalogue(server, 5, 20)));
        const QByteArray body = pattern(100000);
        Reply slow = Reply::ok(body, Fault::Drip);
        slow.dripBytes = 10000;
        slow.dripMs = 30;
        server.route("/latest1.mp3", slow);
        OmbriWindow w(server);
        w.retrieveList();
        clickNode(w.tree(), "Name2"); // no answer scripted: cancel
        QCOMPARE(w.t.chooser->calls.size(), 1);
        // The cancel sent no request; the only one is still the catalogue.
        QCOMPARE(server.requests().size(), 1);
        w.t.chooser->answer(target());
        clickNode(w.tree(), "Name1");
        clickNode(w.tree(), "Pick1"); // cancelled while Name1 downloads
        QTRY_COMPARE_WITH_TIMEOUT(w.byteCount(), QStringLiteral("100000 of 100000 bytes"), 10000);
        QCOMPARE(readBytes(target()), body);
        // Two requests, the catalogue and Name1, so Pick1's cancelled dialog neither started a
        // download nor stopped the running one.
        QCOMPARE(server.requests().size(), 2);
        QVERIFY(w.t.messages->shown.isEmpty());
    }

    // The dialog offers the entry's own file name (the last segment of its
    // address, else its caption), in the folder chosen last, so that one
    // download never offers to replace another.
    void dialogOffersTheEntrysOwnName() {
        HttpTestServer server;
        // Name1's address has a path with an escaped space and a query; Name2's address ends in
        // "/", and its caption holds a slash.
        server.route("/MP3s.ini",
                     Reply::ok("[Latest]\r\nName1=Song one\r\nURL1=" +
                               server.url("/files/first%20song.mp3?x=1").toEncoded() +
                               "\r\nName2=AC/DC live\r\nURL2=" + server.url("/").toEncoded() +
                               "\r\n[picks]\r\nName1=Song two\r\nURL1=" +
                               server.url("/second.mp3").toEncoded() + "\r\n"));
        OmbriWindow w(server);
        w.retrieveList();
        w.t.chooser->answer(target(QStringLiteral("mine.mp3")));
        clickNode(w.tree(), "Name1");
        clickNode(w.tree(), "Pick1"); // cancelled
        clickNode(w.tree(), "Name2"); // cancelled
        QCOMPARE(w.t.chooser->calls.size(), 3);
        // The first offer is the bare decoded last segment, with no folder yet and the query
        // dropped; once mine.mp3 is chosen in the test folder, later offers sit in that folder.
        QCOMPARE(w.t.chooser->calls.at(0).start, QStringLiteral("first song.mp3"));
        QCOMPARE(w.t.chooser->calls.at(1).start, target(QStringLiteral("second.mp3")));
        // With no last segment, the caption is used, with '/' turned to '-' and ".mp3" added.
        QCOMPARE(w.t.chooser->calls.at(2).start, target(QStringLiteral("AC-DC live.mp3")));
    }

    // A failure names the file of its own download, also when a later click
    // set another target and was refused.
    void failureNamesItsOwnFile() {
        HttpTestServer server;
        server.route(
            "/MP3s.ini",
            Reply::ok("[Latest]\r\nName1=Song one\r\nURL1=" + server.url("/first.mp3").toEncoded() +
                      "\r\nName2=Song two\r\nURL2=ftp://127.0.0.1/other.mp3\r\n"));
        // The server declares 200000 bytes but sends only 100000, slowly, so the first download
        // fails while it runs, after the second click.
        Reply cut = Reply::ok(pattern(100000), Fault::Drip);
        cut.dripBytes = 10000;
        cut.dripMs = 50;
        cut.declaredLength = 200000;
        server.route("/first.mp3", cut);
        OmbriWindow w(server);
        w.retrieveList();
        w.t.chooser->answer(target(QStringLiteral("first.mp3")));
        clickNode(w.tree(), "Name1");
        w.t.chooser->answer(target(QStringLiteral("other.mp3")));
        clickNode(w.tree(), "Name2");
        // The ftp address is refused at once, and the running download still goes on to report its
        // own failure.
        QCOMPARE(w.t.messages->shown.size(), 1); // the refusal of ftp:
        QTRY_COMPARE_WITH_TIMEOUT(w.t.messages->shown.size(), 2, 10000);
        const QString text = w.t.messages->shown.at(1).text;
        QVERIFY2(text.contains(target(QStringLiteral("first.mp3"))) &&
                     !text.contains(QStringLiteral("other.mp3")),
                 qPrintable(text));
        // The partial first.mp3 is removed, and other.mp3 was never created.
        QVERIFY(files().isEmpty());
    }

    // Entries without a web address are refused with a message; nothing is requested.
    void entryWithoutWebAddressIsRefused_data() {
        QTest::addColumn<QByteArray>("url");
        QTest::newRow("no URL key") << QByteArray();
        QTest::newRow("empty URL") << QByteArray("URL1=\r\n");
        QTest::newRow("local file") << QByteArray("URL1=file:///etc/passwd\r\n");
        QTest::newRow("ftp") << QByteArray("URL1=ftp://127.0.0.1/a.mp3\r\n");
        QTest::newRow("no host") << QByteArray("URL1=http:///a.mp3\r\n");
    }
    void entryWithoutWebAddressIsRefused() {
        QFETCH(QByteArray, url);
        HttpTestServer server;
        // The url row is appended after Name1, so "no URL key" leaves Name1 with no address at
        // all.
        server.route("/MP3s.ini", Reply::ok("[Latest]\r\nName1=Song\r\n" + url));
        OmbriWindow w(server);
        w.retrieveList();
        w.t.chooser->answer(target());
        clickNode(w.tree(), "Name1");
        QCOMPARE(w.t.messages->shown.size(), 1);
        QCOMPARE(w.t.messages->shown.at(0).title, QStringLiteral("ERROR"));
        qInfo() << w.t.messages->shown.at(0).text;
        // Gives any stray request 50 ms to reach the server before the count.
        QTest::qWait(50);
        QCOMPARE(server.requests().size(), 1);
        QVERIFY(files().isEmpty());
    }

    // A failed download says why and leaves nothing under the chosen name and
    // an older file of that name as it was.
    void failedDownloadLeavesNoFile_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QString>("name");
        Reply notFound = Reply::ok("<html>gone</html>");
        notFound.status = 404;
        notFound.reason = "Not Found";
        QTest::newRow("404") << notFound << "tune.mp3";
        QTest::newRow("closed mid-body")
            << Reply::ok(pattern(100000), Fault::CloseAfter, 30000) << "tune.mp3";
        QTest::newRow("reset mid-body")
            << Reply::ok(pattern(100000), Fault::ResetAfter, 30000) << "tune.mp3";
        // A target inside a folder that does not exist.
        QTest::newRow("unwritable folder") << Reply::ok(pattern(1000)) << "missing/tune.mp3";
    }
    void failedDownloadLeavesNoFile() {
        QFETCH(Reply, reply);
        QFETCH(QString, name);
        HttpTestServer server;
        server.route("/MP3s.ini", Reply::ok(catalogue(server, 5, 20)));
        server.route("/latest1.mp3", reply);
        // A file already at tune.mp3; for the first three rows it is also the chosen target, while
        // for the last row it sits beside it.
        writeBytes(target(), "older file");
        OmbriWindow w(server);
        w.retrieveList();
        w.t.chooser->answer(target(name));
        clickNode(w.tree(), "Name1");
        QTRY_COMPARE_WITH_TIMEOUT(w.t.messages->shown.size(), 1, 10000);
        QCOMPARE(w.t.messages->shown.at(0).title, QStringLiteral("ERROR"));
        qInfo() << w.t.messages->shown.at(0).text;
        QCOMPARE(readBytes(target()), QByteArray("older file"));
        QCOMPARE(files(), QStringList{"tune.mp3"});
        // After a failure the bar is back at 0.
        QCOMPARE(w.bar().value(), 0);
    }

    // A declared size past 2 GiB is shown as it is; closing the window stops
    // the download and leaves no file behind.
    void countsPastTwoGigabytes() {
        HttpTestServer server;
        server.route("/MP3s.ini", Reply::ok(catalogue(server, 5, 20)));
        Reply huge = Reply::ok(pattern(65536), Fault::StallAfter, 65536);
        // 3000000000 does not fit a 32-bit int, yet the label must show it in full.
        huge.declaredLength = 3000000000LL;
        server.route("/latest2.mp3", huge);
        OmbriWindow w(server);
        w.retrieveList();
        w.t.chooser->answer(target());
        clickNode(w.tree(), "Name2");
        QTRY_COMPARE_WITH_TIMEOUT(w.byteCount(), QStringLiteral("65536 of 3000000000 bytes"),
                                  10000);
        // The bar is scaled to 1000 steps; 65536 of 3000000000 is about 0.02 of a step, so its
        // value stays 0.
        QCOMPARE(w.bar().maximum(), 1000);
        QCOMPARE(w.bar().value(), 0);
        // Destroying the window ends the stalled download and removes its partial file.
        w.t.window.reset();
        QVERIFY(files().isEmpty());
    }

    // While the size is unknown the bar is busy and the count stands alone.
    void unknownSizeShowsABusyBar() {
        HttpTestServer server;
        server.route("/MP3s.ini", Reply::ok(catalogue(server, 5, 20)));
        Reply stalls = Reply::ok(pattern(100000), Fault::StallAfter, 1000);
        // With no length sent, the label drops its "of total" part and the bar's maximum is 0.
        stalls.sendLength = false;
        server.route("/latest1.mp3", stalls);
        OmbriWindow w(server);
        w.retrieveList();
        w.t.chooser->answer(target());
        clickNode(w.tree(), "Name1");
        QTRY_COMPARE_WITH_TIMEOUT(w.byteCount(), QStringLiteral("1000 bytes"), 10000);
        QCOMPARE(w.bar().maximum(), 0);
    }

    // A new download, once its dialog is accepted, stops the running one,
    // whose data goes; only the new file arrives, without a message.
    void newDownloadStopsTheRunningOne() {
        HttpTestServer server;
        server.route("/MP3s.ini", Reply::ok(catalogue(server, 5, 20)));
        // The body stalls after 1000 bytes, so the first download is still running at the second
        // click.
        server.route("/latest1.mp3", Reply::ok(pattern(100000), Fault::StallAfter, 1000));
        const QByteArray body = pattern(50000, 3);
        server.route("/pick1.mp3", Reply::ok(body));
        OmbriWindow w(server);
        w.retrieveList();
        w.t.chooser->answer(target(QStringLiteral("first.mp3")));
        clickNode(w.tree(), "Name1");
        QTRY_COMPARE_WITH_TIMEOUT(w.byteCount(), QStringLiteral("1000 of 100000 bytes"), 10000);
        w.t.chooser->answer(target(QStringLiteral("second.mp3")));
        clickNode(w.tree(), "Pick1");
        QTRY_COMPARE_WITH_TIMEOUT(w.byteCount(), QStringLiteral("50000 of 50000 bytes"), 10000);
        QCOMPARE(readBytes(target(QStringLiteral("second.mp3"))), body);
        // Only second.mp3 remains, so the stopped download's partial file was removed.
        QCOMPARE(files(), QStringList{"second.mp3"});
        QVERIFY(w.t.messages->shown.isEmpty());
    }
};

QTEST_MAIN(OmbriPanelTest)
#include "OmbriPanelTest.moc"
