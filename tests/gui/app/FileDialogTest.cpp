/*
 * Tests FileDialog and FileDialogs against a ScriptedFileChooser: an answer given beforehand is
 * returned by the next show, no answer reads as a cancel, and each call is recorded with its
 * filter, kind and starting name. Also checks that each named dialog has its own kind and filter,
 * and how a filter becomes a Qt name filter.
 */
#include "gui/app/FileDialog.h"

#include "support/TestWindow.h"

#include <QTest>

class FileDialogTest : public QObject {
    Q_OBJECT
  private slots:
    // A cancel is told apart from a choice, and the dialog still starts from
    // its last chosen name.
    void cancelIsNoChoiceButKeepsTheLastName() {
        // Trace: cancel, choose a.mp3, cancel, choose b.mp3, four calls in all; the cancel in the
        // middle must not clear the remembered name.
        ScriptedFileChooser chooser;
        FileDialog dialog(chooser, FileDialogKind::Open, QStringLiteral("MP3 Files|*.mp3"));
        QCOMPARE(dialog.show(), std::nullopt);
        chooser.answer(QStringLiteral("/music/a.mp3"));
        QCOMPARE(dialog.show(), QStringLiteral("/music/a.mp3"));
        QCOMPARE(dialog.show(), std::nullopt);
        QCOMPARE(dialog.fileName(), QStringLiteral("/music/a.mp3"));
        chooser.answer(QStringLiteral("/music/b.mp3"));
        QCOMPARE(dialog.show(), QStringLiteral("/music/b.mp3"));
        QCOMPARE(chooser.calls.size(), 4);
        QCOMPARE(chooser.calls.first().filter, QStringLiteral("MP3 Files|*.mp3"));
        const QStringList starts = {chooser.calls[0].start, chooser.calls[1].start,
                                    chooser.calls[2].start, chooser.calls[3].start};
        // The first two calls start empty since nothing was chosen yet; the third and fourth start
        // from a.mp3, the fourth after a cancel.
        QCOMPARE(starts, (QStringList{{}, {}, "/music/a.mp3", "/music/a.mp3"}));
    }

    void instancesKeepTheirOwnNames() {
        ScriptedFileChooser chooser;
        FileDialogs dialogs(chooser);
        chooser.answer(QStringLiteral("/music/in.mp3"));
        dialogs[QStringLiteral("DM")].show();
        // The single answer went to DM, so DW finds none and reads as a cancel, while DM keeps its
        // own name.
        QCOMPARE(dialogs[QStringLiteral("DW")].show(), std::nullopt);
        QCOMPARE(dialogs[QStringLiteral("DM")].fileName(), QStringLiteral("/music/in.mp3"));
        // An unknown name throws std::out_of_range rather than creating a dialog.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, dialogs[QStringLiteral("nope")]);
    }

    void everyInstanceHasItsKindAndFilter_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("filter");
        const auto row = [](const char* name, bool save, const char* filter) {
            QTest::newRow(name) << QString::fromLatin1(name) << save << QString::fromLatin1(filter);
        };
        row("c", false, "MP3 Files|*.mp3");
        row("m", false, "MP3 Files |*mp3");
        row("d", false, "MP3 Files|*.mp3");
        row("q", true, "Text File |*.txt");
        row("e", false, "MP3 File |*.mp3");
        row("f", true, "MP3 Playlists |*.m3u");
        row("v", false, "MP3 Playlists |*.m3u");
        row("DM", false, "MP3 Files |*.mp3");
        row("DW", true, "WAV Files |*.wav");
        row("wav", false, "WAV Files |*.wav");
        row("mp31", true, "MP3 Files |*.mp3");
        row("ripdir", true, "WAV Files |*.wav");
        row("CDR", false, "WAV Files |*.wav");
        row("dldir", true, "MP3 Files |*.mp3");
    }
    void everyInstanceHasItsKindAndFilter() {
        QFETCH(QString, name);
        QFETCH(bool, save);
        QFETCH(QString, filter);
        ScriptedFileChooser chooser;
        FileDialogs dialogs(chooser);
        // Fourteen names in all, one for each data row.
        QCOMPARE(dialogs.names().size(), 14);
        FileDialog& dialog = dialogs[name];
        QCOMPARE(dialog.kind(), save ? FileDialogKind::Save : FileDialogKind::Open);
        QCOMPARE(dialog.filter(), filter);
    }

    // "Label|pattern" becomes "Label (pattern)"; the text on each side is kept as is, so a space
    // before the bar gives two spaces.
    void filtersBecomeQtNameFilters() {
        QCOMPARE(QtFileChooser::nameFilter(QStringLiteral("MP3 Files|*.mp3")),
                 QStringLiteral("MP3 Files (*.mp3)"));
        QCOMPARE(QtFileChooser::nameFilter(QStringLiteral("MP3 Files |*mp3")),
                 QStringLiteral("MP3 Files  (*mp3)"));
    }
};

QTEST_MAIN(FileDialogTest)
#include "FileDialogTest.moc"
