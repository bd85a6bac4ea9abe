/*
 * Drives the batch tag panel for several MP3 files: FlatBttn3 appends the chosen path to List1,
 * selecting a row loads that file's tag into five text boxes and Combo2, and FlatBttn2 writes the
 * boxes back to the file selected last. Each test gets a fresh window in init and drops it in
 * cleanup. Fixture files sit in a temporary folder that lives as long as the test object. The
 * scripted chooser answers dialogs in queued order, and the recorded messages let each test check
 * what was shown.
 */
#include "core/tags/Genres.h"
#include "core/tags/Mp3Info.h"
#include "gui/app/Controls.h"
#include "support/Mp3Fixtures.h"
#include "support/TestWindow.h"
#include "support/Tools.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

namespace {
// The artist, album, title, year and comment boxes, then the genre combo; boxes() reads them in
// this order, which matches the expected lists below.
const QStringList BoxNames{"Text7", "Text8", "Text9", "Text10", "Text11", "Combo2"};
} // namespace

class MultiMp3Test : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup() { test_.reset(); }

    void retrieveAppendsEveryChoice();
    void selectingShowsThatFilesTag();
    void saveGoesToTheFileSelectedLast();
    void saveWithAGenreTextOutsideTheTable();
    void everyGenreEntrySavesItsNumber();
    void entryThatCannotBeReadIsReported_data();
    void entryThatCannotBeReadIsReported();
    void saveBeforeAnySelectionWarns();
    void id3v2OnlyFileIsShownAndSavedInBothTags();

  private:
    QString tagged(const QString& name, const QString& artist, const QString& genre);
    void retrieve(const std::optional<QString>& answer);
    void select(int row) { test_->control<QListWidget>("List1")->setCurrentRow(row); }
    void save() { test_->control<FlatButton>("FlatBttn2")->click(); }
    QStringList boxes();
    QLineEdit* box(const QString& name) { return test_->control<QLineEdit>(name); }

    QTemporaryDir dir_;
    Mp3Fixtures fixtures_{dir_.path()};
    std::unique_ptr<TestWindow> test_;
};

void MultiMp3Test::init() {
    test_ = std::make_unique<TestWindow>();
    test_->build();
}

// Writes an ID3v1-only tag whose text fields derive from `artist`, with year 1990 and `genre`
// given as a genre number.
QString MultiMp3Test::tagged(const QString& name, const QString& artist, const QString& genre) {
    return fixtures_.mp3(name, {"--id3v1-only", "--ta", artist, "--tl", artist + " Album", "--tt",
                                artist + " Title", "--ty", "1990", "--tc", artist + " Comment",
                                "--tg", genre});
}

// The answer is queued before the click because the button opens its dialog during the click;
// std::nullopt plays a cancelled dialog.
void MultiMp3Test::retrieve(const std::optional<QString>& answer) {
    test_->chooser->answer(answer);
    test_->control<FlatButton>("FlatBttn3")->click();
}

QStringList MultiMp3Test::boxes() {
    QStringList texts;
    for (const QString& name : BoxNames.first(5))
        texts.append(box(name)->text());
    texts.append(test_->control<QComboBox>("Combo2")->currentText());
    return texts;
}

void MultiMp3Test::retrieveAppendsEveryChoice() {
    retrieve(std::nullopt); // nothing chosen yet: no entry
    retrieve("/music/a.mp3");
    retrieve("/music/a.mp3");
    retrieve("/music/Loud.MP3");
    retrieve(std::nullopt); // a cancel adds nothing

    auto* list = test_->control<QListWidget>("List1");
    QStringList entries;
    for (int row = 0; row < list->count(); ++row)
        entries.append(list->item(row)->text());
    // Duplicates and letter case are kept: every accepted answer becomes its own row.
    QCOMPARE(entries, QStringList({"/music/a.mp3", "/music/a.mp3", "/music/Loud.MP3"}));
    for (const ScriptedFileChooser::Call& call : test_->chooser->calls) {
        QCOMPARE(call.kind, FileDialogKind::Open);
        QCOMPARE(call.filter, QString("MP3 Files |*mp3"));
    }
    QVERIFY(test_->messages->shown.isEmpty());
    QCOMPARE(box("Text7")->text(), QString()); // nothing is opened
}

void MultiMp3Test::selectingShowsThatFilesTag() {
    // Genre numbers 26 and 69 show as the combo's names for them; row 2 holds a again and loads
    // Alpha afresh.
    const QString a = tagged("a.mp3", "Alpha", "26");
    const QString b = tagged("b.mp3", "Beta", "69");
    for (const QString& path : {a, b, a})
        retrieve(path);

    select(0);
    QCOMPARE(boxes(), QStringList({"Alpha", "Alpha Album", "Alpha Title", "1990", "Alpha Comment",
                                   "Abient"}));
    select(1);
    QCOMPARE(boxes(), QStringList({"Beta", "Beta Album", "Beta Title", "1990", "Beta Comment",
                                   "Show Tunes"}));
    select(2);
    QCOMPARE(boxes().first(), QString("Alpha"));
    QVERIFY(test_->messages->shown.isEmpty());
}

void MultiMp3Test::saveGoesToTheFileSelectedLast() {
    const QString a = tagged("save-a.mp3", "Alpha", "17");
    const QString b = tagged("save-b.mp3", "Beta", "17");
    retrieve(a);
    retrieve(b);
    const QByteArray aBefore = fileBytes(a);
    select(0);
    box("Text7")->setText("Edited A");
    select(1);
    // Selecting another row reloads from its file, so an unsaved edit is lost.
    QCOMPARE(box("Text7")->text(), QString("Beta")); // A's edit is gone
    box("Text8")->setText("New Album");
    box("Text10")->setText("2002");
    // ID3v1 holds at most 30 comment characters, so the 35 typed come back as 30.
    box("Text11")->setText(QString(35, 'c'));
    auto* genre = test_->control<QComboBox>("Combo2");
    genre->setCurrentIndex(genre->findText("Show Tunes"));
    save();

    // The first file is untouched byte for byte.
    QCOMPARE(fileBytes(a), aBefore);
    Mp3Info reread;
    reread.openFile(b);
    QCOMPARE(reread.artist(), QString("Beta"));
    QCOMPARE(reread.album(), QString("New Album"));
    QCOMPARE(reread.year(), short(2002));
    QCOMPARE(reread.comment(), QString(30, 'c'));
    QCOMPARE(reread.genre(), short(69));
    // The saved genre number is remembered as text in the context's MultiGenre.
    QCOMPARE(test_->window->context().state.MultiGenre, QString("69"));
    QVERIFY(test_->messages->shown.isEmpty());
}

void MultiMp3Test::saveWithAGenreTextOutsideTheTable() {
    const QString pop = tagged("pop.mp3", "Pop Star", "13");
    const QString jazz = tagged("jazz.mp3", "Jazz Cat", "8");
    retrieve(pop);
    retrieve(jazz);
    select(0);
    save(); // remembers Pop for this panel
    select(1);
    // A genre text outside the table leaves the file's genre at 8 and MultiGenre at the 13
    // remembered by the earlier save; a year that is not a number keeps 1990, while the artist
    // edit is still written.
    test_->control<QComboBox>("Combo2")->setEditText("Ambient");
    box("Text10")->setText("not a year");
    box("Text7")->setText("Cool Cat");
    save();

    Mp3Info reread;
    reread.openFile(jazz);
    QCOMPARE(reread.genre(), short(8));
    QCOMPARE(reread.year(), short(1990));
    QCOMPARE(reread.artist(), QString("Cool Cat"));
    QCOMPARE(test_->window->context().state.MultiGenre, QString("13"));
    QVERIFY(test_->messages->shown.isEmpty());
}

void MultiMp3Test::everyGenreEntrySavesItsNumber() {
    const QString path = fixtures_.mp3("every-genre.mp3");
    retrieve(path);
    select(0);
    auto* genre = test_->control<QComboBox>("Combo2");
    // The combo offers 79 genres. An empty text from genreThatDidNotSave counts as success; any
    // other text becomes the failure message.
    QCOMPARE(genre->count(), 79);
    const QString failure = genreThatDidNotSave(*genre, path, [this] { save(); });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(test_->messages->shown.isEmpty());
}

void MultiMp3Test::entryThatCannotBeReadIsReported_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    // Two ways an entry cannot be read: no file at all, or a file holding plain text.
    QTest::newRow("missing file") << fixtures_.path("gone.mp3") << "no such file";
    QTest::newRow("text file") << fixtures_.file("words.mp3", "Just words.\n")
                               << "is not an MP3 file";
}

// The show ends with the reason; the boxes keep what they showed, and a save
// reports that the entry cannot take a tag rather than writing anywhere else.
void MultiMp3Test::entryThatCannotBeReadIsReported() {
    QFETCH(QString, path);
    QFETCH(QString, reason);
    const QString good = tagged("good.mp3", "Good", "0");
    const QByteArray goodBefore = fileBytes(good);
    retrieve(good);
    retrieve(path);
    // Row 0 loads Good's tag first, so the check below shows that a failed load leaves the boxes
    // as they were.
    select(0);
    select(1);

    QCOMPARE(test_->messages->shown.size(), 1);
    const RecordingMessages::Message shown = test_->messages->shown[0];
    QCOMPARE(shown.title, QString("ERROR"));
    QCOMPARE(shown.icon, MessageIcon::Error);
    QVERIFY2(shown.text.contains(path) && shown.text.contains(reason), qPrintable(shown.text));
    QCOMPARE(box("Text7")->text(), QString("Good"));

    // Saving on the unreadable row gives a warning naming its path, and must not write the boxes
    // into Good, the file loaded last.
    save();
    QCOMPARE(test_->messages->shown.size(), 2);
    QCOMPARE(test_->messages->shown[1].icon, MessageIcon::Warning);
    QVERIFY(test_->messages->shown[1].text.contains(path));
    QCOMPARE(fileBytes(good), goodBefore);
}

void MultiMp3Test::saveBeforeAnySelectionWarns() {
    // No row was ever selected, so the save has no file to write and stops with an error.
    box("Text7")->setText("Nobody");
    save();
    QCOMPARE(test_->messages->shown.size(), 1);
    QCOMPARE(test_->messages->shown[0].title, QString("ERROR"));
    QCOMPARE(test_->messages->shown[0].text, QString("No MP3 file is open to write the tag to."));
}

void MultiMp3Test::id3v2OnlyFileIsShownAndSavedInBothTags() {
    const QString path = fixtures_.mp3(
        "v2.mp3", {"--id3v2-only", "--ta", "V2 Artist", "--tt", "V2 Title", "--tg", "Rock"});
    retrieve(path);
    select(0);
    // Fields absent from the ID3v2 tag show empty, the year shows as 0, and the genre shows by
    // name as written.
    QCOMPARE(boxes(), QStringList({"V2 Artist", "", "V2 Title", "0", "", "Rock"}));

    // The save writes both tags. mp3info, reading the ID3v1 tag, gets one question mark per
    // Cyrillic character, while TagLib reads the title back whole from ID3v2, and a single warning
    // names the Song Title field.
    box("Text9")->setText(QStringLiteral("Кино"));
    save();
    QCOMPARE(runToolOrThrow("mp3info", {"-p", "%a|%t|%g", path}),
             QByteArray("V2 Artist|????|Rock"));
    TagLib::MPEG::File file(QFile::encodeName(path).constData());
    QCOMPARE(QString::fromStdWString(file.ID3v2Tag()->title().toWString()), QStringLiteral("Кино"));
    QCOMPARE(test_->messages->shown.size(), 1);
    QCOMPARE(test_->messages->shown[0].title, QString("Warning"));
    QVERIFY2(test_->messages->shown[0].text.endsWith(": Song Title."),
             qPrintable(test_->messages->shown[0].text));
}

QTEST_MAIN(MultiMp3Test)
#include "MultiMp3Test.moc"
