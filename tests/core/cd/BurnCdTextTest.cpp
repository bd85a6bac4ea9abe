// CD-TEXT as libburn writes it into a lead-in, read back by libcdio's own
// parser of CD-TEXT packs.
#include "core/cd/BurnCdText.h"

#include "core/ComponentError.h"
#include "core/cd/BurnRecorder.h"

#include <QTest>
#include <cdio/cdtext.h>

namespace {
QString field(cdtext_t* text, cdtext_field_t kind, int track) {
    const char* value = cdtext_get_const(text, kind, track_t(track));
    return value ? QString::fromUtf8(value) : QString();
}
} // namespace

class BurnCdTextTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() { QVERIFY(startBurnLibrary()); }

    // Disc and track texts come back as given; a character outside
    // ISO-8859-1 as "?", a track without a title as none.
    void packsReadBackByLibcdio() {
        CdText text{QStringLiteral("Café Album"),
                    QStringLiteral("The Band"),
                    {QStringLiteral("First"), QString(), QStringLiteral("Third \u263A")},
                    {QStringLiteral("Singer"), QStringLiteral("Other"), QString()}};
        QByteArray packs = cdTextPacks(text);
        QCOMPARE(packs.size() % 18, 0);
        cdtext_t* parsed = cdtext_init();
        const auto free = qScopeGuard([parsed] { cdtext_destroy(parsed); });
        QCOMPARE(cdtext_data_init(parsed, reinterpret_cast<uint8_t*>(packs.data()),
                                  std::size_t(packs.size())),
                 0);
        QCOMPARE(field(parsed, CDTEXT_FIELD_TITLE, 0), QStringLiteral("Café Album"));
        QCOMPARE(field(parsed, CDTEXT_FIELD_PERFORMER, 0), QStringLiteral("The Band"));
        const QStringList titles{"First", "", "Third ?"};
        const QStringList performers{"Singer", "Other", ""};
        for (int track = 1; track <= 3; ++track) {
            QCOMPARE(field(parsed, CDTEXT_FIELD_TITLE, track), titles[track - 1]);
            QCOMPARE(field(parsed, CDTEXT_FIELD_PERFORMER, track), performers[track - 1]);
        }
    }

    // Only the pack types that carry text are written.
    void performersLeftOutWhenNoneIsKnown() {
        QByteArray packs = cdTextPacks({{}, {}, {"One", "Two"}, {{}, {}}});
        for (qsizetype at = 0; at < packs.size(); at += 18)
            QVERIFY(uchar(packs[at]) != 0x81);
        QVERIFY(packs.contains("One"));
    }

    // A lead-in holds about 3 kB of text; more is refused with a reason.
    void tooMuchTextIsRefused() {
        CdText text;
        for (int track = 0; track < 99; ++track) // distinct, as libburn packs repeats small
            text.trackTitles << QString(200, QChar(u'A' + track % 26)) + QString::number(track);
        try {
            cdTextPacks(text);
            QFAIL("no refusal");
        } catch (const ComponentError& error) {
            QVERIFY(error.reason().contains("too long"));
        }
    }
};

QTEST_GUILESS_MAIN(BurnCdTextTest)
#include "BurnCdTextTest.moc"
