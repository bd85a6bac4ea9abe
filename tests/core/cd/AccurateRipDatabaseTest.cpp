/*
 * Builds AccurateRip answers byte by byte with accurateRipPressing for one three-track disc and
 * checks AccurateRipResults: the verdict for a track's v1 and v2 checksums across pressings, and
 * the refusal of answers that are cut or name another disc. The lookup tests route the disc's file
 * on a loopback HttpTestServer, point lookUpAccurateRip at it through QUELTA_ACCURATERIP_URL, and
 * check the path, user agent and how each HTTP status becomes results or an error. The environment
 * variable and the cd/accurateRipUrl setting are undone in the same test that sets them.
 */
#include "core/cd/AccurateRipDatabase.h"

#include "core/ComponentError.h"
#include "support/AccurateRipAnswer.h"
#include "support/HttpTestServer.h"

#include <QSettings>
#include <QTest>

using Status = AccurateRipVerdict::Status;
using Reply = HttpTestServer::Reply;

// The database's answers as the database writes them, built byte by byte:
// their verdicts, the answers that cannot be trusted, and the lookup over a
// loopback server.
class AccurateRipDatabaseTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void verdicts_data();
    void verdicts();
    void untrustworthyAnswersAreRefused_data();
    void untrustworthyAnswersAreRefused();
    void lookUpAsksForTheDiscsFile_data();
    void lookUpAsksForTheDiscsFile();
    void theSettingComesBeforeTheEnvironment();

  private:
    // Built once in initTestCase and shared by every data row.
    DiscIdentity disc_;
    QByteArray answer_;
};

void AccurateRipDatabaseTest::initTestCase() {
    disc_ = identifyDisc(DiscToc{1, {0, 20000, 50000}, 100000});
    // Three pressings; track 3 was never sent in (confidence 0 everywhere).
    answer_ = accurateRipPressing(disc_, {{5, 0xaaaa0001}, {3, 0xbbbb0001}, {0, 0}}) +
              accurateRipPressing(disc_, {{2, 0xaaaa0001}, {4, 0xbbbb0002}, {0, 0}}) +
              accurateRipPressing(disc_, {{9, 0xaaaa0003}, {1, 0xbbbb0001}, {0, 0x12345678}});
}

void AccurateRipDatabaseTest::verdicts_data() {
    QTest::addColumn<int>("track");
    QTest::addColumn<quint32>("v1");
    QTest::addColumn<quint32>("v2");
    QTest::addColumn<Status>("status");
    QTest::addColumn<int>("confidence");
    QTest::addColumn<int>("version");
    QTest::newRow("v1 in two pressings: their confidences add up")
        << 1 << 0xaaaa0001u << 0x1u << Status::Verified << 7 << 1;
    QTest::newRow("v2 in two pressings") << 1 << 0x1u << 0xaaaa0001u << Status::Verified << 7 << 2;
    QTest::newRow("both match: the one more rips agree on")
        << 1 << 0xaaaa0003u << 0xaaaa0001u << Status::Verified << 9 << 1;
    QTest::newRow("both match as many rips: v2")
        << 2 << 0xbbbb0001u << 0xbbbb0002u << Status::Verified << 4 << 2;
    QTest::newRow("neither matches") << 2 << 0xccccu << 0xddddu << Status::Mismatch << 0 << 0;
    QTest::newRow("a sum of confidence 0 is no rip")
        << 3 << 0x12345678u << 0u << Status::NotInDatabase << 0 << 0;
    QTest::newRow("a track past the answer's")
        << 4 << 0xaaaa0001u << 0u << Status::NotInDatabase << 0 << 0;
}

void AccurateRipDatabaseTest::verdicts() {
    QFETCH(int, track);
    QFETCH(quint32, v1);
    QFETCH(quint32, v2);
    QFETCH(Status, status);
    QFETCH(int, confidence);
    QFETCH(int, version);
    const AccurateRipResults results(answer_, disc_);
    QCOMPARE(results.pressings(), 3);
    const AccurateRipVerdict verdict = results.verdict(track, v1, v2);
    QCOMPARE(verdict.status, status);
    QCOMPARE(verdict.confidence, confidence);
    QCOMPARE(verdict.version, version);
    // Results made with no answer give NotInDatabase for any track.
    QCOMPARE(AccurateRipResults().verdict(track, v1, v2).status, Status::NotInDatabase);
}

void AccurateRipDatabaseTest::untrustworthyAnswersAreRefused_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("reason");
    const QByteArray one = accurateRipPressing(disc_, {{1, 1}, {1, 2}, {1, 3}});
    QTest::newRow("empty") << QByteArray() << "is empty";
    QTest::newRow("cut in the header") << one.left(12) << "cut short";
    QTest::newRow("cut in the last track") << one.chopped(1) << "cut short";
    // The second pressing stops 20 bytes in.
    QTest::newRow("second pressing cut") << one + one.left(20) << "pressing 2 ends at byte 80";
    DiscIdentity other = disc_;
    // One flipped bit in the second pressing's numbers refuses the whole answer, though the first
    // pressing matches.
    other.accurateRip2 ^= 1;
    QTest::newRow("another disc's numbers")
        << one + accurateRipPressing(other, {{1, 1}, {1, 2}, {1, 3}}) << "another disc";
    other = disc_;
    // A different FreeDB ID alone marks the answer as another disc's.
    other.freedb = QStringLiteral("00000000");
    QTest::newRow("another FreeDB ID")
        << accurateRipPressing(other, {{1, 1}, {1, 2}, {1, 3}}) << "another disc";
    other = disc_;
    other.trackCount = 2;
    QTest::newRow("fewer tracks") << accurateRipPressing(other, {{1, 1}, {1, 2}}) << "another disc";
    // A count of 255 declares far more track entries than the one written, so the answer reads as
    // cut short rather than as another disc.
    other.trackCount = 255;
    QTest::newRow("a track count it does not hold")
        << accurateRipPressing(other, {{1, 1}}) << "cut short";
}

void AccurateRipDatabaseTest::untrustworthyAnswersAreRefused() {
    QFETCH(QByteArray, answer);
    QFETCH(QString, reason);
    try {
        // Construction alone must refuse, by throwing ComponentError with a reason.
        AccurateRipResults(answer, disc_);
        QFAIL("taken");
    } catch (const ComponentError& e) {
        QVERIFY2(e.reason().contains(reason), qPrintable(e.reason()));
    }
}

void AccurateRipDatabaseTest::lookUpAsksForTheDiscsFile_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("pressings"); // -1: the lookup fails
    QTest::addColumn<QString>("failure");
    QTest::newRow("found") << 200 << answer_ << 3 << "";
    // A 404 means the disc is unknown: results with no pressings, not a failure.
    QTest::newRow("not in the database") << 404 << QByteArray("<html>Not Found</html>") << 0 << "";
    // Other error statuses fail the lookup with the status in its error.
    QTest::newRow("server error") << 500 << QByteArray("oops") << -1 << "500";
    // A 200 whose body is cut fails with the parse reason.
    QTest::newRow("cut short") << 200 << answer_.chopped(3) << -1 << "cut short";
}

void AccurateRipDatabaseTest::lookUpAsksForTheDiscsFile() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, pressings);
    QFETCH(QString, failure);
    HttpTestServer server;
    Reply reply = Reply::ok(body);
    reply.status = status;
    reply.reason = status == 200 ? "OK" : "Failed";
    // The route comes from accurateRipPath; the literal path checked below makes any change to how
    // it is built show.
    server.route("/ar/" + disc_.accurateRipPath().toLatin1(), reply);
    qputenv("QUELTA_ACCURATERIP_URL", server.url("/ar").toEncoded()); // no trailing "/"
    const AccurateRipLookup lookup = lookUpAccurateRip(disc_);
    // Cleared straight after the lookup so later tests see the default address.
    qunsetenv("QUELTA_ACCURATERIP_URL");
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(server.requests().first().path,
             QByteArray("/ar/0/1/8/dBAR-003-00029810-000900b1-26053503.bin"));
    // The user agent begins with the application's name.
    QVERIFY(server.requests()
                .first()
                .headers.value("user-agent")
                .startsWith(QCoreApplication::applicationName().toUtf8()));
    QCOMPARE(lookup.results.has_value(), pressings >= 0);
    QVERIFY(!lookup.refusedAddress);
    if (pressings >= 0)
        QCOMPARE(lookup.results->pressings(), pressings);
    else
        QVERIFY2(lookup.error.contains(failure), qPrintable(lookup.error));
    // Verified when the answer arrived, NotInDatabase on a 404, NotChecked when the lookup failed.
    QCOMPARE(lookup.verdict(1, 0xaaaa0001, 0).status, pressings > 0    ? Status::Verified
                                                      : pressings == 0 ? Status::NotInDatabase
                                                                       : Status::NotChecked);
}

// The setting, else the environment, else the database's own address; an
// address that is no web address is refused before anything is sent.
void AccurateRipDatabaseTest::theSettingComesBeforeTheEnvironment() {
    qputenv("QUELTA_ACCURATERIP_URL", "http://127.0.0.1:9/env/");
    // A base ending in '/' gives no doubled slash before the disc's path.
    QVERIFY(accurateRipAddress(disc_).startsWith("http://127.0.0.1:9/env/0/1/8/dBAR-003-"));
    // The setting outranks the environment; a file address is no web address, so the lookup must
    // refuse it.
    QSettings().setValue("cd/accurateRipUrl", "file:///etc");
    const AccurateRipLookup lookup = lookUpAccurateRip(disc_);
    QSettings().remove("cd/accurateRipUrl");
    qunsetenv("QUELTA_ACCURATERIP_URL");
    QVERIFY(lookup.refusedAddress);
    // The refused address is still reported in full, joined to the disc's path.
    QCOMPARE(lookup.address, "file:///etc/0/1/8/dBAR-003-00029810-000900b1-26053503.bin");
    QVERIFY(!lookup.results);
    // With both the setting and the environment cleared, the built-in address is used again.
    QVERIFY(accurateRipAddress(disc_).startsWith(DefaultAccurateRipUrl));
}

QTEST_GUILESS_MAIN(AccurateRipDatabaseTest)
#include "AccurateRipDatabaseTest.moc"
