#include "core/cd/MusicBrainzLookup.h"

#include "support/HttpTestServer.h"
#include "support/MusicBrainzAnswers.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTest>

using Reply = HttpTestServer::Reply;

namespace {
const QString DiscId = QStringLiteral("lwHl8fGzJyLXQR33ug60E8jhf4k-");

Reply status(int code, const QByteArray& reason, const QByteArray& body) {
    Reply reply = Reply::ok(body);
    reply.status = code;
    reply.reason = reason;
    return reply;
}
} // namespace

// Disc ID lookups against a loopback server that answers as MusicBrainz does.
class MusicBrainzLookupTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        QCoreApplication::setApplicationVersion(QStringLiteral("2.3.4"));
        qputenv("QUELTA_MUSICBRAINZ_URL", server_.url("/").toString().toLatin1());
    }

    // The release's names come from the medium that carries the disc; a
    // credit of several artists is joined by its phrases.
    void readsTheDiscsMedium() {
        FakeRelease release{
            "r1", "Album", {"Ann", " & ", "Bob"}, "1999-04-12", "GB", {"One", "Two"}, "Cy", true};
        server_.route(musicBrainzLookupPath(DiscId),
                      Reply::ok(musicBrainzAnswer(DiscId, {release})));
        const MusicBrainzAnswer answer = MusicBrainz::lookUpDisc(DiscId);
        QVERIFY2(answer.ok(), qPrintable(answer.error));
        QCOMPARE(answer.releases.size(), 1);
        const MusicBrainzRelease& found = answer.releases.first();
        QCOMPARE((QStringList{found.id, found.date, found.country}),
                 (QStringList{"r1", "1999-04-12", "GB"}));
        QCOMPARE(found.trackCount, 2);
        QCOMPARE(found.metadata.album, "Album");
        QCOMPARE(found.metadata.artist, "Ann & Bob");
        QCOMPARE(found.metadata.titles, (QList<QString>{"One", "Two"}));
        QCOMPARE(found.metadata.performers, (QList<QString>{"Ann & Bob", "Cy"}));
    }

    // Several releases in order, none (404 or an empty list), and answers
    // that are none: an error page, a page that is not the lookup's JSON.
    void answers_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<int>("releases");
        QTest::addColumn<QString>("failure"); // empty: answered
        const FakeRelease a{"a", "First", {"X"}, "2001", "US", {"1"}, {}, false};
        const FakeRelease b{"b", "Second", {"Y"}, "2002", "JP", {"1"}, {}, false};
        QTest::newRow("several") << Reply::ok(musicBrainzAnswer(DiscId, {a, b})) << 2 << "";
        QTest::newRow("not found")
            << status(404, "Not Found", R"({"error": "Not Found"})") << 0 << "";
        QTest::newRow("empty list") << Reply::ok(musicBrainzAnswer(DiscId, {})) << 0 << "";
        QTest::newRow("error page")
            << status(503, "Service Unavailable", "<html>busy</html>") << 0 << "503";
        QTest::newRow("not JSON") << Reply::ok("<html>maintenance</html>") << 0 << "no JSON";
        QTest::newRow("other JSON") << Reply::ok(R"({"recordings": []})") << 0 << "no releases";
    }
    void answers() {
        QFETCH(Reply, reply);
        QFETCH(int, releases);
        QFETCH(QString, failure);
        server_.route(musicBrainzLookupPath(DiscId), reply);
        const MusicBrainzAnswer answer = MusicBrainz::lookUpDisc(DiscId);
        QVERIFY2(failure.isEmpty() ? answer.ok() : answer.error.contains(failure),
                 qPrintable(answer.error));
        QCOMPARE(answer.releases.size(), releases);
        if (releases == 2)
            QCOMPARE(answer.releases[1].metadata.album, "Second");
    }

    // The lookup's address and the User-Agent the service asks for; the
    // lookups of this whole test, each at least a second after the one before.
    void asksAsTheServiceRequires() {
        QSettings().setValue(QStringLiteral("cd/musicBrainzContact"), "me@example.org");
        server_.route(musicBrainzLookupPath(DiscId), Reply::ok(musicBrainzAnswer(DiscId, {})));
        MusicBrainz::lookUpDisc(DiscId);
        QSettings().remove(QStringLiteral("cd/musicBrainzContact"));
        MusicBrainz::lookUpDisc(DiscId);
        const QList<HttpTestServer::Request>& requests = server_.requests();
        QCOMPARE(requests.last().path, musicBrainzLookupPath(DiscId));
        QCOMPARE(requests[requests.size() - 2].headers.value("user-agent"),
                 "QueltaPro/2.3.4 ( me@example.org )");
        QCOMPARE(requests.last().headers.value("user-agent"), "QueltaPro/2.3.4");
        QVERIFY(requests.size() >= 8);
        for (qsizetype i = 1; i < requests.size(); ++i)
            QVERIFY(requests[i].received - requests[i - 1].received >= std::chrono::seconds(1));
    }

  private:
    HttpTestServer server_;
};

QTEST_GUILESS_MAIN(MusicBrainzLookupTest)
#include "MusicBrainzLookupTest.moc"
