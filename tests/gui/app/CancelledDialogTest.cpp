// A cancelled file dialog changes nothing anywhere: no row added, no box
// changed, nothing read or written, whether it is the dialog's first showing
// or one after a choice.
#include "gui/app/Controls.h"
#include "support/Mp3Fixtures.h"
#include "support/TestFiles.h"
#include "support/TestWindow.h"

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

// One dialog of the window: the button that shows it, the file chosen in it
// before the cancel (a fixture, or a new name for a save), and what must be
// done first for the button to show it.
struct DialogRow {
    const char* dialog;
    const char* button;
    const char* chosen;
    void (*prepare)(TestWindow&, const QString& folder) = nullptr;
};

const DialogRow dialogRows[] = {
    {"c", "FlatBttn1", "tone.mp3"},        {"m", "FlatBttn3", "tone.mp3"},
    {"d", "FlatBttn5", "tone.mp3"},        {"q", "FlatBttn6", "tags.txt", typeExportSource},
    {"e", "FlatBttn7", "tone.mp3"},        {"f", "FlatBttn8", "saved.m3u"},
    {"v", "FlatBttn9", "list.m3u"},        {"DM", "FlatBttn11", "tone.mp3"},
    {"DW", "FlatBttn12", "decoded.wav"},   {"wav", "FlatBttn22", "tone.wav"},
    {"mp31", "FlatBttn21", "encoded.mp3"},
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
        Form1& window = t.build();
        if (dialog.prepare)
            dialog.prepare(t, dir.path());
        FlatButton* button = t.control<FlatButton>(QString::fromLatin1(dialog.button));
        if (afterAChoice) {
            const QString chosen = dir.filePath(dialog.chosen);
            const bool existed = QFileInfo::exists(chosen);
            t.chooser->answer(chosen);
            button->click();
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

        t.chooser->answer(std::nullopt);
        button->click();
        QTest::qWait(50); // anything the click queued has happened

        QCOMPARE(t.chooser->calls.size(), calls + 1);
        const FileDialog& shown = window.context().dialogs[QString::fromLatin1(dialog.dialog)];
        QCOMPARE(t.chooser->calls.last().filter, shown.filter());
        QCOMPARE(t.chooser->calls.last().kind, shown.kind());
        QCOMPARE(snapshot(window, dir.path()), before);
        QCOMPARE(t.messages->shown.size(), messages);
    }

  private:
    QTemporaryDir fixtures;
};

QTEST_MAIN(CancelledDialogTest)
#include "CancelledDialogTest.moc"
