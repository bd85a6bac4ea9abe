// A cancelled file dialog changes nothing anywhere: no row added, no box
// changed, nothing read, written or requested, whether it is the dialog's
// first showing or one after a choice.
#include "gui/app/Controls.h"
#include "support/HttpTestServer.h"
#include "support/Mp3Fixtures.h"
#include "support/TestFiles.h"
#include "support/TestWindow.h"
#include "support/TreeClicks.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// What a person can see of the window, its variables and the test's folder.
QStringList snapshot(Form1& window, const QString& folder) {
    const WindowState& state = window.context().state;
    QStringList seen{window.windowTitle(),      QString::number(state.SingleGenre),
                     state.MultiGenre,          state.ExportPath,
                     state.PlaylistSavePath,    state.PlaylistOpenPath,
                     state.PendingWriteMessage, QString::number(state.RipFinished)};
    for (QWidget* control : window.findChildren<QWidget*>()) {
        const QString name = control->objectName() + ": ";
        if (auto* box = qobject_cast<QLineEdit*>(control))
            seen << name + box->text();
        else if (auto* combo = qobject_cast<QComboBox*>(control))
            seen << name + combo->currentText();
        else if (auto* list = qobject_cast<QListWidget*>(control))
            for (int row = 0; row < list->count(); ++row)
                seen << name + list->item(row)->text();
        else if (auto* view = qobject_cast<ListView*>(control))
            seen << name + view->rows().texts().join('|');
        else if (auto* tree = qobject_cast<QTreeWidget*>(control))
            seen << name + QString::number(tree->topLevelItemCount());
        else if (auto* bar = qobject_cast<FloatProgressBar*>(control))
            seen << name + QString::number(bar->floatValue());
        else if (auto* label = qobject_cast<QLabel*>(control))
            seen << name + label->text();
    }
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
        seen << file.fileName() + ": " +
                    QCryptographicHash::hash(readBytes(file.filePath()), QCryptographicHash::Md5)
                        .toHex();
    return seen;
}

// Puts the MP3's path into the tag export's box, without which "Export"
// shows no dialog (a choice in it then has a tag to write).
void typeExportSource(TestWindow& t, const QString& folder) {
    t.control<QLineEdit>(QStringLiteral("Text12"))->setText(folder + QStringLiteral("/tone.mp3"));
}

// Fetches the catalogue and shows it on the Ombri panel, whose entries show
// the download dialog when clicked.
void retrieveCatalogue(TestWindow& t, const QString&) {
    showPanel(*t.window, "Ombri");
    auto* retrieve = t.control<QPushButton>(QStringLiteral("FlatBttn13"));
    retrieve->click();
    QTRY_VERIFY_WITH_TIMEOUT(retrieve->isEnabled(), 20000);
    QCOMPARE(t.control<QTreeWidget>(QStringLiteral("Ombri1"))->topLevelItemCount(), 2);
}

// A click on the first catalogue entry; a download that a choice starts has
// ended when this returns.
void clickCatalogueEntry(TestWindow& t) {
    const std::optional<QString> answer =
        t.chooser->answers.isEmpty() ? std::nullopt : t.chooser->answers.head();
    clickNode(*t.control<QTreeWidget>(QStringLiteral("Ombri1")), QStringLiteral("Name1"));
    if (answer)
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(*answer), 20000);
}

// One dialog of the window: the button that shows it (or what else does), the
// file chosen in it before the cancel (a fixture, or a new name for a save),
// and what must be done first for it to show.
struct DialogRow {
    const char* dialog;
    const char* button;
    const char* chosen;
    void (*prepare)(TestWindow&, const QString& folder) = nullptr;
    void (*show)(TestWindow&) = nullptr; // instead of the button
};

const DialogRow dialogRows[] = {
    {"c", "FlatBttn1", "tone.mp3"},
    {"m", "FlatBttn3", "tone.mp3"},
    {"d", "FlatBttn5", "tone.mp3"},
    {"q", "FlatBttn6", "tags.txt", typeExportSource},
    {"e", "FlatBttn7", "tone.mp3"},
    {"f", "FlatBttn8", "saved.m3u"},
    {"v", "FlatBttn9", "list.m3u"},
    {"DM", "FlatBttn11", "tone.mp3"},
    {"DW", "FlatBttn12", "decoded.wav"},
    {"wav", "FlatBttn22", "tone.wav"},
    {"mp31", "FlatBttn21", "encoded.mp3"},
    {"ripdir", "FlatBttn19", "ripped.wav"},
    {"CDR", "FlatBttn20", "tone.wav"},
    {"dldir", nullptr, "downloaded.mp3", retrieveCatalogue, clickCatalogueEntry},
};

} // namespace

class CancelledDialogTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        QVERIFY(fixtures.isValid());
        Mp3Fixtures made(fixtures.path());
        made.mp3(QStringLiteral("tone.mp3"));
        QVERIFY(QFile::copy(made.tone(), fixtures.filePath(QStringLiteral("tone.wav"))));
        server.route("/MP3s.ini",
                     HttpTestServer::Reply::ok("[Latest]\r\nName1=Tune\r\nURL1=" +
                                               server.url("/tune.mp3").toEncoded() + "\r\n"));
        server.route("/tune.mp3", HttpTestServer::Reply::ok("not really an MP3"));
    }

    void cancelChangesNothing_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("afterAChoice");
        for (int row = 0; row < int(std::size(dialogRows)); ++row) {
            const char* dialog = dialogRows[row].dialog;
            QTest::addRow("%s, first cancel", dialog) << row << false;
            QTest::addRow("%s, cancel after a choice", dialog) << row << true;
        }
    }
    void cancelChangesNothing() {
        QFETCH(int, row);
        QFETCH(bool, afterAChoice);
        const DialogRow& dialog = dialogRows[row];
        QTemporaryDir dir;
        for (const char* name : {"tone.mp3", "tone.wav"})
            QVERIFY(QFile::copy(fixtures.filePath(name), dir.filePath(name)));
        writeBytes(dir.filePath("list.m3u"), "/music/a.mp3\r\n/music/b.mp3\r\n");
        TestWindow t;
        t.services.catalogueAddress = server.url("/MP3s.ini").toString();
        Form1& window = t.build();
        if (dialog.prepare)
            dialog.prepare(t, dir.path());
        const auto show = [&] {
            if (dialog.show)
                dialog.show(t);
            else
                t.control<FlatButton>(QString::fromLatin1(dialog.button))->click();
        };
        if (afterAChoice) {
            const QString chosen = dir.filePath(dialog.chosen);
            const bool existed = QFileInfo::exists(chosen);
            t.chooser->answer(chosen);
            show();
            // The chosen file then changes or goes away, so that reading or
            // writing it again would show.
            if (existed)
                writeBytes(chosen, "/music/changed.mp3\r\n");
            else
                QFile::remove(chosen);
        }
        // What the person typed, which a cancel must not undo.
        for (QLineEdit* box : window.findChildren<QLineEdit*>())
            if (!box->objectName().isEmpty())
                box->setText(QStringLiteral("typed by hand"));
        const QStringList before = snapshot(window, dir.path());
        const qsizetype calls = t.chooser->calls.size();
        const qsizetype messages = t.messages->shown.size();
        const qsizetype requests = server.requests().size();

        t.chooser->answer(std::nullopt);
        show();
        QTest::qWait(50); // anything the click queued has happened

        QCOMPARE(t.chooser->calls.size(), calls + 1);
        const FileDialog& shown = window.context().dialogs[QString::fromLatin1(dialog.dialog)];
        QCOMPARE(t.chooser->calls.last().filter, shown.filter());
        QCOMPARE(t.chooser->calls.last().kind, shown.kind());
        QCOMPARE(snapshot(window, dir.path()), before);
        QCOMPARE(t.messages->shown.size(), messages);
        QCOMPARE(server.requests().size(), requests);
    }

  private:
    QTemporaryDir fixtures;
    HttpTestServer server; // the catalogue and its download
};

QTEST_MAIN(CancelledDialogTest)
#include "CancelledDialogTest.moc"
