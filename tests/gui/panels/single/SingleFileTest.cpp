/*
 * Exercises the single-file tag editor. MP3 fixtures are made with given tag options in one
 * temporary folder and loaded either by typing a path and clicking Command1 or by dropping file
 * URLs. The tests then compare the boxes, the genre combo, the header labels and the window
 * caption. Saves are checked by rereading the file with Mp3Info, TagLib, the mp3info tool or
 * mutagen, and by byte comparisons. The init slot builds and shows a fresh window for each test
 * and selects the single-file item. The folder and fixture maker outlive single tests, so a
 * counter keeps file names distinct across data rows.
 */
#include "core/tags/Genres.h"
#include "core/tags/Mp3Info.h"
#include "gui/app/Controls.h"
#include "support/Mp3Fixtures.h"
#include "support/OutsideReaders.h"
#include "support/TestWindow.h"
#include "support/Tools.h"

#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

namespace {

// The caption before any successful load. Rows whose path must not change the caption compare
// against it.
const QString StartCaption = "Quelta Pro 1.0b";
// The boxes hold artist, album, title, year and comment, in this order. This is the order the
// typed and expected lists use.
const QStringList TagBoxNames{"Text2", "Text3", "Text4", "Text5", "Text6"};
const QStringList DetailNames{"Label16", "Label17", "Label18", "Label19",
                              "Label20", "Label21", "Label22"};
// The widgets on which a file drop is expected to be accepted.
const QStringList DropTargets{"MP3File", "Image2", "Label5", "Label6", "Label7", "Text1"};

// The tag written into the files the tests load first, so that a value left
// over from it shows.
const QStringList EarlierTag{
    "--id3v1-only", "--ta", "Earlier Artist", "--tl",    "Earlier Album", "--tt", "Earlier Title",
    "--ty",         "1988", "--tc",           "Earlier", "--tg",          "17"};

// Wraps each path as a local file URL in new mime data. The caller passes it to drop, which takes
// ownership.
QMimeData* filesData(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

} // namespace

class SingleFileTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup() { test_.reset(); }

    void loadShowsTagAndHeader_data();
    void loadShowsTagAndHeader();
    void loadWithEmptyPath();
    void captionFromPath_data();
    void captionFromPath();
    void browseOnlyFillsThePathBox();
    void dropOnEachTargetLoadsTheFirstFile_data();
    void dropOnEachTargetLoadsTheFirstFile();
    void dropOfAnotherFileIsRefused_data();
    void dropOfAnotherFileIsRefused();
    void dropWithoutAFileOrOnAButtonDoesNothing();
    void saveWritesTheBoxesIntoTheLoadedFile();
    void saveUntouchedKeepsTheTag_data();
    void saveUntouchedKeepsTheTag();
    void saveWithAGenreTextOutsideTheTable();
    void everyGenreEntrySavesItsNumber();
    void saveSkipsOnlyAYearThatIsNotAYear();
    void saveThatCannotWriteWarns_data();
    void saveThatCannotWriteWarns();
    void commentBoxTakesThirtyCharacters();
    void saveWarnsOfCharactersStoredAsQuestionMarks_data();
    void saveWarnsOfCharactersStoredAsQuestionMarks();
    void id3v2OnlyFileSavedUntouchedKeepsItsLongComment();
    void saveRewritesOnlyTheFramesOfTheEditedBox_data();
    void saveRewritesOnlyTheFramesOfTheEditedBox();

  private:
    QString text(const QString& box) { return test_->control<QLineEdit>(box)->text(); }
    QStringList texts(const QStringList& boxes);
    QStringList labels(const QStringList& names);
    void load(const QString& path);
    bool drop(const QString& target, QMimeData* data);
    void save() { test_->control<FlatButton>("Save")->click(); }
    QString combo() { return test_->control<QComboBox>("Combo1")->currentText(); }
    QString caption() { return test_->window->windowTitle(); }

    // dir_ must be declared before fixtures_, since the fixture maker is built from its path
    // during construction.
    QTemporaryDir dir_;
    Mp3Fixtures fixtures_{dir_.path()};
    std::unique_ptr<TestWindow> test_;
    // The folder is shared by every test, so this counter gives each data row its own file name.
    int files_ = 0;
};

void SingleFileTest::init() {
    test_ = std::make_unique<TestWindow>();
    test_->build();
    // The window is shown and exposed so that it has a native window handle for drop to send drag
    // events to.
    test_->window->show();
    QVERIFY(QTest::qWaitForWindowExposed(test_->window.get()));
    // The item text is matched with its trailing spaces as given.
    test_->window->itemClick("Select Single MP3   ");
}

QStringList SingleFileTest::texts(const QStringList& boxes) {
    QStringList result;
    for (const QString& box : boxes)
        result.append(text(box));
    return result;
}

QStringList SingleFileTest::labels(const QStringList& names) {
    QStringList result;
    for (const QString& name : names)
        result.append(test_->control<QLabel>(name)->text());
    return result;
}

void SingleFileTest::load(const QString& path) {
    test_->control<QLineEdit>("Text1")->setText(path);
    test_->control<FlatButton>("Command1")->click();
}

// Delivers a drag and a drop to the window at the middle of `target`, as the
// window system does, so that Qt picks the widget that takes it.
bool SingleFileTest::drop(const QString& target, QMimeData* data) {
    // Owning the mime data frees it on both return paths; the events only borrow it.
    const std::unique_ptr<QMimeData> owned(data);
    QWidget* widget = test_->control<QWidget>(target);
    QWindow* window = test_->window->windowHandle();
    // The drop point is the target's centre in window coordinates, so Qt picks the widget under
    // it.
    const QPoint at = widget->mapTo(test_->window.get(), widget->rect().center());
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    // A refused drag-enter is ended with a leave event so no drag stays pending, and no drop is
    // sent.
    if (!enter.isAccepted()) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window, &leave);
        return false;
    }
    QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &dropped);
    // Lets work queued by the drop run before the caller checks the result.
    QCoreApplication::processEvents();
    return dropped.isAccepted();
}

void SingleFileTest::loadShowsTagAndHeader_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("genre");
    QTest::addColumn<QStringList>("details");

    QTest::newRow("tagged stereo")
        << fixtures_.mp3("Tagged Song.mp3",
                         {"-b", "128", "--id3v1-only", "--ta", "Artist X", "--tl", "Album Y",
                          "--tt", "Title Z", "--ty", "1999", "--tc", "Comment W", "--tg", "26"})
        << "Quelta Pro 1.0a  -  Tagged Song"
        << QStringList{"Artist X", "Album Y", "Title Z", "1999", "Comment W"} << "Abient"
        << QStringList{"Copyrighted:   No",
                       "BitRate:   128",
                       "Error Protected:   No",
                       "Layer:   MPEG 3",
                       "Sample Frequency:   44100",
                       "Stereo:   Yes",
                       "Original:   Yes"};
    // Without a tag, the year box shows "0" and the genre is empty, as in the next two rows.
    QTest::newRow("mono MPEG-2 copy with CRC and copyright, no tag")
        << fixtures_.mp3("mono.mp3", {"-b", "32", "-m", "m", "-p", "-c", "-o"}, 22050, 1)
        << "Quelta Pro 1.0a  -  mono" << QStringList{"", "", "", "0", ""} << ""
        << QStringList{"Copyrighted:   Yes",
                       "BitRate:   32",
                       "Error Protected:   Yes",
                       "Layer:   MPEG 3",
                       "Sample Frequency:   22050",
                       "Stereo:   No",
                       "Original:   No"};
    // The header labels for a file with no readable audio frame: every number is 0 and every flag
    // is No.
    const QStringList nothing{"Copyrighted:   No", "BitRate:   0",          "Error Protected:   No",
                              "Layer:   MPEG 0",   "Sample Frequency:   0", "Stereo:   No",
                              "Original:   No"};
    QTest::newRow("missing file") << fixtures_.path("gone.mp3") << "Quelta Pro 1.0a  -  gone"
                                  << QStringList{"", "", "", "0", ""} << "" << nothing;
    QTest::newRow("text file named .mp3")
        << fixtures_.file("notes.mp3", "Not audio at all.\n") << "Quelta Pro 1.0a  -  notes"
        << QStringList{"", "", "", "0", ""} << "" << nothing;
}

// Each row is loaded after a tagged file, so that nothing of that one may stay.
void SingleFileTest::loadShowsTagAndHeader() {
    QFETCH(QString, path);
    QFETCH(QString, caption);
    QFETCH(QStringList, boxes);
    QFETCH(QString, genre);
    QFETCH(QStringList, details);
    // The earlier file carries genre 17, which shows as "Rock", so a genre left over from it would
    // be visible.
    load(fixtures_.mp3(QStringLiteral("earlier%1.mp3").arg(++files_), EarlierTag));
    QCOMPARE(combo(), QString("Rock"));

    load(path);
    QCOMPARE(this->caption(), caption);
    QCOMPARE(texts(TagBoxNames), boxes);
    QCOMPARE(combo(), genre);
    QCOMPARE(labels(DetailNames), details);
    QVERIFY(test_->control<FlatButton>("Save")->isEnabled());
    QVERIFY(test_->messages->shown.isEmpty());
}

void SingleFileTest::loadWithEmptyPath() {
    QVERIFY(!test_->control<FlatButton>("Save")->isEnabled());
    load(fixtures_.mp3("before-empty.mp3", EarlierTag + QStringList{"-c"}));
    // These numeric labels are captured before the empty load, and must keep their values after
    // it.
    const QStringList numbers = labels({"Label17", "Label19", "Label20"});

    load("");
    QCOMPARE(caption(), QString("Quelta Pro 1.0a"));
    QVERIFY(!test_->control<FlatButton>("Save")->isEnabled());
    QCOMPARE(texts(TagBoxNames), QStringList(5, ""));
    QCOMPARE(combo(), QString("Rock"));
    QCOMPARE(labels({"Label17", "Label19", "Label20"}), numbers);
    QCOMPARE(labels({"Label16", "Label18", "Label21", "Label22"}),
             QStringList(
                 {"Copyrighted:   No", "Error Protected:   No", "Stereo:   No", "Original:   No"}));
    QVERIFY(test_->messages->shown.isEmpty());
}

void SingleFileTest::captionFromPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("caption");
    // The rows expect the name after the last '/' or '\' with its last four characters cut. "abcd"
    // leaves an empty name. "a.b", with no separator, or with a trailing separator, leave the
    // caption unchanged.
    QTest::newRow("slash") << "/music/Song.mp3"
                           << "Quelta Pro 1.0a  -  Song";
    QTest::newRow("backslash") << "C:\\Music\\Song.wav"
                               << "Quelta Pro 1.0a  -  Song";
    QTest::newRow("last of both") << "C:\\a/b\\Tune.mp3"
                                  << "Quelta Pro 1.0a  -  Tune";
    QTest::newRow("four characters") << "/music/abcd"
                                     << "Quelta Pro 1.0a  -  ";
    QTest::newRow("no separator") << "Song.mp3" << StartCaption;
    QTest::newRow("name of three") << "C:\\a.b" << StartCaption;
    QTest::newRow("ends in a separator") << "/music/" << StartCaption;
}

void SingleFileTest::captionFromPath() {
    QFETCH(QString, path);
    QFETCH(QString, caption);
    load(path);
    QCOMPARE(this->caption(), caption);
    QVERIFY(test_->control<FlatButton>("Save")->isEnabled());
}

void SingleFileTest::browseOnlyFillsThePathBox() {
    const QString first = fixtures_.mp3("browsed.mp3", EarlierTag);
    load(first);
    const QString chosen = fixtures_.mp3("chosen.mp3");
    test_->chooser->answer(chosen);
    // The browse button only fills the path box; the caption and boxes still show the last loaded
    // file.
    test_->control<FlatButton>("FlatBttn1")->click();
    QCOMPARE(text("Text1"), chosen);
    QCOMPARE(test_->chooser->calls.last().filter, QString("MP3 Files|*.mp3"));
    QCOMPARE(caption(), QString("Quelta Pro 1.0a  -  browsed"));
    QCOMPARE(text("Text2"), QString("Earlier Artist"));

    // The browse dropped the file of the last Load: a save has nowhere to go.
    const QByteArray before = fileBytes(first);
    save();
    QCOMPARE(test_->messages->shown.size(), 1);
    QCOMPARE(test_->messages->shown[0].title, QString("ERROR"));
    QCOMPARE(test_->messages->shown[0].icon, MessageIcon::Warning);
    // The file from the earlier load is byte for byte unchanged.
    QCOMPARE(fileBytes(first), before);

    test_->chooser->answer(std::nullopt);
    test_->control<FlatButton>("FlatBttn1")->click();
    QCOMPARE(text("Text1"), chosen); // a cancel repeats the last choice
}

void SingleFileTest::dropOnEachTargetLoadsTheFirstFile_data() {
    QTest::addColumn<QString>("target");
    for (const QString& target : DropTargets)
        QTest::newRow(qPrintable(target)) << target;
}

void SingleFileTest::dropOnEachTargetLoadsTheFirstFile() {
    QFETCH(QString, target);
    const QString first = fixtures_.mp3(QStringLiteral("Dropped %1.mp3").arg(target), EarlierTag);
    const QString second = fixtures_.mp3(QStringLiteral("second-%1.mp3").arg(target));

    // The second dropped file is ignored; only the first is loaded.
    QVERIFY(drop(target, filesData({first, second})));
    QCOMPARE(text("Text1"), first);
    QCOMPARE(caption(), "Quelta Pro 1.0a  -  Dropped " + target);
    QCOMPARE(text("Text2"), QString("Earlier Artist"));
    QCOMPARE(test_->control<QLabel>("Label17")->text(), QString("BitRate:   128"));
    QVERIFY(test_->control<FlatButton>("Save")->isEnabled());
    QVERIFY(test_->messages->shown.isEmpty());
}

void SingleFileTest::dropOfAnotherFileIsRefused_data() {
    QTest::addColumn<QStringList>("names");
    // The extension check is case-sensitive. A list whose first file is not an MP3 is refused even
    // though its second file is.
    QTest::newRow("upper-case extension") << QStringList{"Song.MP3"};
    QTest::newRow("WAV file") << QStringList{"Song.wav"};
    QTest::newRow("first of two is not an MP3") << QStringList{"Song.wav", "Other.mp3"};
}

void SingleFileTest::dropOfAnotherFileIsRefused() {
    QFETCH(QStringList, names);
    const QString loaded = fixtures_.mp3(QStringLiteral("kept%1.mp3").arg(++files_), EarlierTag);
    load(loaded);
    QStringList paths;
    for (const QString& name : names)
        paths.append(fixtures_.mp3(QStringLiteral("%1-%2").arg(files_).arg(name)));

    // The drop itself is accepted, but it warns and leaves the earlier file loaded.
    QVERIFY(drop("Label5", filesData(paths)));
    QCOMPARE(test_->messages->shown.size(), 1);
    QCOMPARE(test_->messages->shown[0].title, QString("Invalid Format"));
    QCOMPARE(test_->messages->shown[0].text,
             QString("This file is not an MP3 file so, Quelta Pro can not process it"));
    QCOMPARE(test_->messages->shown[0].icon, MessageIcon::Warning);
    QCOMPARE(text("Text1"), loaded);
    QCOMPARE(caption(), QStringLiteral("Quelta Pro 1.0a  -  kept%1").arg(files_));

    // A save after the refusal still goes to the earlier loaded file.
    test_->control<QLineEdit>("Text2")->setText("Still Here");
    save();
    Mp3Info reread;
    reread.openFile(loaded);
    QCOMPARE(reread.artist(), QString("Still Here"));
}

void SingleFileTest::dropWithoutAFileOrOnAButtonDoesNothing() {
    auto* text = new QMimeData;
    text->setText("/music/Song.mp3");
    // Plain text, a non-local URL and a drop onto either button are all refused, and nothing gets
    // loaded.
    QVERIFY(!drop("Text1", text));
    auto* web = new QMimeData;
    web->setUrls({QUrl("https://example.com/Song.mp3")});
    QVERIFY(!drop("MP3File", web));
    const QString song = fixtures_.mp3("button.mp3");
    QVERIFY(!drop("Command1", filesData({song})));
    QVERIFY(!drop("FlatBttn1", filesData({song})));

    QCOMPARE(this->text("Text1"), QString());
    QCOMPARE(caption(), StartCaption);
    QVERIFY(!test_->control<FlatButton>("Save")->isEnabled());
    QVERIFY(test_->messages->shown.isEmpty());
}

void SingleFileTest::saveWritesTheBoxesIntoTheLoadedFile() {
    const QString first = fixtures_.mp3("first.mp3", EarlierTag + QStringList{"--tn", "4"});
    const QString second = fixtures_.mp3("second.mp3", EarlierTag);
    load(first);
    load(second);
    // Changing the path box after loading does not change the save target. The save must write the
    // second file and leave the first untouched.
    test_->control<QLineEdit>("Text1")->setText(first); // typed, not loaded
    const QStringList typed{"New Artist", "New Album", "New Title", "2004", "New Comment"};
    for (int box = 0; box < typed.size(); ++box)
        test_->control<QLineEdit>(TagBoxNames[box])->setText(typed[box]);
    auto* genre = test_->control<QComboBox>("Combo1");
    genre->setCurrentIndex(genre->findText("Pop"));
    const QStringList details = labels(DetailNames);
    save();

    QCOMPARE(runToolOrThrow("mp3info", {"-p", "%a|%l|%t|%y|%c|%g", second}),
             QByteArray("New Artist|New Album|New Title|2004|New Comment|Pop"));
    Mp3Info untouched;
    untouched.openFile(first);
    QCOMPARE(untouched.artist(), QString("Earlier Artist"));
    // Choosing "Pop" records its table number 13 as the remembered single-file genre.
    QCOMPARE(test_->window->context().state.SingleGenre, short(13));
    // The save must not alter the header labels.
    QCOMPARE(labels(DetailNames), details);
    QVERIFY(test_->messages->shown.isEmpty());
}

void SingleFileTest::saveUntouchedKeepsTheTag_data() {
    QTest::addColumn<QStringList>("tag");
    QTest::addColumn<QString>("shown");
    const QStringList tag{"--id3v1-only", "--ta", "Kept", "--ty", "1977", "--tc", "Say"};
    // Each row must save back byte-identical. This covers a table genre, one spelled as the table
    // spells it, numbers the combo shows as other names, a track number and a comment filling all
    // 30 characters.
    QTest::newRow("table name") << tag + QStringList{"--tg", "17"} << "Rock";
    QTest::newRow("table's own spelling")
        << tag + QStringList{"--tg", "26", "--tn", "9"} << "Abient";
    QTest::newRow("outside the table") << tag + QStringList{"--tg", "59"} << "Gangsta";
    QTest::newRow("beyond the table") << tag + QStringList{"--tg", "80"} << "Folk";
    QTest::newRow("no genre, 30-character comment")
        << QStringList{"--id3v1-only", "--ta", "Kept", "--tc", QString(30, 'c')} << "";
}

// Whatever the boxes show for a file must save back as that file's tag.
void SingleFileTest::saveUntouchedKeepsTheTag() {
    QFETCH(QStringList, tag);
    QFETCH(QString, shown);
    const QString path = fixtures_.mp3(QStringLiteral("untouched%1.mp3").arg(++files_), tag);
    const QByteArray before = fileBytes(path);
    load(path);
    QCOMPARE(combo(), shown);
    save();
    QCOMPARE(fileBytes(path), before);
    QVERIFY(test_->messages->shown.isEmpty());
}

void SingleFileTest::saveWithAGenreTextOutsideTheTable() {
    const QString rock = fixtures_.mp3("rock.mp3", EarlierTag);
    const QString jazz = fixtures_.mp3("jazz.mp3", {"--id3v1-only", "--tg", "8"});
    load(rock);
    // Saving the Rock file makes the state remember genre 17.
    save(); // remembers Rock for the single editor
    load(jazz);
    // "rock" in lower case matches no entry. The save keeps the file's genre 8, and the remembered
    // genre stays 17.
    test_->control<QComboBox>("Combo1")->setEditText("rock");
    save();
    Mp3Info reread;
    reread.openFile(jazz);
    QCOMPARE(reread.genre(), short(8));
    QCOMPARE(test_->window->context().state.SingleGenre, short(17));
}

void SingleFileTest::everyGenreEntrySavesItsNumber() {
    const QString path = fixtures_.mp3("every-genre.mp3");
    load(path);
    auto* genre = test_->control<QComboBox>("Combo1");
    // The combo holds 79 entries. The helper saves each one and returns an empty string when every
    // number saved.
    QCOMPARE(genre->count(), 79);
    const QString failure = genreThatDidNotSave(*genre, path, [this] { save(); });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(test_->messages->shown.isEmpty());
}

void SingleFileTest::saveSkipsOnlyAYearThatIsNotAYear() {
    const QString path = fixtures_.mp3("year.mp3", EarlierTag);
    load(path);
    // An invalid year keeps the file's 1988, while the comment typed after it is still saved.
    test_->control<QLineEdit>("Text5")->setText("19x9");
    test_->control<QLineEdit>("Text6")->setText("After the year");
    save();
    Mp3Info reread;
    reread.openFile(path);
    QCOMPARE(reread.year(), short(1988));
    QCOMPARE(reread.comment(), QString("After the year"));
    QVERIFY(test_->messages->shown.isEmpty());
}

void SingleFileTest::saveThatCannotWriteWarns_data() {
    QTest::addColumn<bool>("directory"); // else the file is removed
    QTest::newRow("file removed") << false;
    QTest::newRow("directory in its place") << true;
}

void SingleFileTest::saveThatCannotWriteWarns() {
    QFETCH(bool, directory);
    const QString path = fixtures_.mp3(QStringLiteral("vanishing%1.mp3").arg(++files_), EarlierTag);
    load(path);
    test_->control<QLineEdit>("Text2")->setText("Edited");
    // The file is removed after the load, so the save finds nothing there, or a folder in the
    // directory row.
    QVERIFY(QFile::remove(path));
    if (directory)
        QVERIFY(QDir().mkdir(path));
    save();
    QCOMPARE(test_->messages->shown.size(), 1);
    QCOMPARE(test_->messages->shown[0].title, QString("ERROR"));
    QCOMPARE(test_->messages->shown[0].icon, MessageIcon::Warning);
    QVERIFY2(test_->messages->shown[0].text.contains(path),
             qPrintable(test_->messages->shown[0].text));
    // A failed save keeps the edited text in its box.
    QCOMPARE(text("Text2"), QString("Edited"));
}

void SingleFileTest::commentBoxTakesThirtyCharacters() {
    auto* comment = test_->control<QLineEdit>("Text6");
    // The comment box keeps 30 of 31 typed characters, while the artist box keeps all 40.
    QTest::keyClicks(comment, QString(31, 'c'));
    QCOMPARE(comment->text(), QString(30, 'c'));
    auto* artist = test_->control<QLineEdit>("Text2");
    QTest::keyClicks(artist, QString(40, 'a'));
    QCOMPARE(artist->text(), QString(40, 'a'));
}

void SingleFileTest::saveWarnsOfCharactersStoredAsQuestionMarks_data() {
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("stored"); // artist|title as the ID3v1 tag holds them
    QTest::addColumn<QString>("boxes");  // named by the warning; empty: no warning
    // One '?' is stored per character that has no single-byte form: 4 for the artist and 6, space,
    // 5 for the two-word title. The Latin-1 row is stored as typed, without a warning.
    QTest::newRow("Cyrillic artist") << QStringLiteral("Кино") << "Title"
                                     << "????|Title"
                                     << "Artist/Band Name";
    QTest::newRow("two boxes") << QStringLiteral("Кино") << QStringLiteral("Группа крови")
                               << "????|?????? ?????"
                               << "Artist/Band Name, Song Title";
    QTest::newRow("Latin-1") << QStringLiteral("Motörhead") << QStringLiteral("Café")
                             << "Motörhead|Café"
                             << "";
}

// The save goes ahead; the warning names the file and the boxes concerned.
void SingleFileTest::saveWarnsOfCharactersStoredAsQuestionMarks() {
    QFETCH(QString, artist);
    QFETCH(QString, title);
    QFETCH(QString, stored);
    QFETCH(QString, boxes);
    const QString path = fixtures_.mp3(QStringLiteral("typed%1.mp3").arg(++files_), EarlierTag);
    load(path);
    test_->control<QLineEdit>("Text2")->setText(artist);
    test_->control<QLineEdit>("Text4")->setText(title);
    save();

    Mp3Info reread;
    reread.openFile(path);
    QCOMPARE(reread.artist() + '|' + reread.title(), stored);
    if (boxes.isEmpty()) {
        QVERIFY(test_->messages->shown.isEmpty());
        return;
    }
    QCOMPARE(test_->messages->shown.size(), 1);
    const RecordingMessages::Message warning = test_->messages->shown[0];
    QCOMPARE(warning.title, QString("Warning"));
    QCOMPARE(warning.icon, MessageIcon::Warning);
    // For the two-box row, the text must contain ": Artist/Band Name, Song Title.".
    QVERIFY2(warning.text.contains(path) && warning.text.contains(": " + boxes + "."),
             qPrintable(warning.text));
}

// A comment longer than its box is shown cut, but an untouched save must not
// cut it in the file's ID3v2 tag (its ID3v1 copy can only be "?" here).
void SingleFileTest::id3v2OnlyFileSavedUntouchedKeepsItsLongComment() {
    const QString comment = QStringLiteral("Комментарий длиной в сорок знаков, весь.");
    const QString path =
        fixtures_.mp3("long-comment.mp3", {"--id3v2-only", "--ta", "V2 Artist", "--tg", "Pop"});
    {
        // The comment is written with TagLib, in a scope that closes the file before the editor
        // loads it.
        TagLib::MPEG::File file(QFile::encodeName(path).constData());
        file.ID3v2Tag()->setComment(TagLib::String(comment.toStdWString()));
        // Saves only the ID3v2 tag, as version 2.3, without stripping other tags or copying into
        // another tag type.
        QVERIFY(file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v3,
                          TagLib::File::DoNotDuplicate));
    }
    load(path);
    // The comment box shows only its first 30 characters.
    QCOMPARE(texts(TagBoxNames), QStringList({"V2 Artist", "", "", "0", comment.left(30)}));
    QCOMPARE(combo(), QString("Pop"));
    save();

    TagLib::MPEG::File file(QFile::encodeName(path).constData());
    QCOMPARE(QString::fromStdWString(file.ID3v2Tag()->comment().toWString()), comment);
    QCOMPARE(runToolOrThrow("mp3info", {"-p", "%a|%g", path}), QByteArray("V2 Artist|Pop"));
    // The single message names the Comments box.
    QCOMPARE(test_->messages->shown.size(), 1);
    QVERIFY(test_->messages->shown[0].text.endsWith(": Comments."));
}

void SingleFileTest::saveRewritesOnlyTheFramesOfTheEditedBox_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("edited");
    // The data rows list the ID3v2 frame IDs the edit rewrites, with the bytes each frame ends
    // with and the key mutagen uses.
    QTest::addColumn<QByteArrayList>("frames"); // that the edit rewrites
    QTest::addColumn<QByteArray>("written");    // what they end with then
    QTest::addColumn<QString>("key");           // mutagen's name of the value
    QTest::newRow("artist") << "Text2"
                            << "New Artist" << QByteArrayList{"TPE1"} << QByteArray("New Artist")
                            << "artist";
    QTest::newRow("album") << "Text3"
                           << "New Album" << QByteArrayList{"TALB"} << QByteArray("New Album")
                           << "album";
    QTest::newRow("title") << "Text4"
                           << "New Title" << QByteArrayList{"TIT2"} << QByteArray("New Title")
                           << "title";
    QTest::newRow("year") << "Text5"
                          << "2004" << QByteArrayList{"TYER", "TDRC"} << QByteArray("2004")
                          << "year";
    QTest::newRow("comment") << "Text6"
                             << "New comment" << QByteArrayList{"COMM"} << QByteArray("New comment")
                             << "comment";
    // The genre frame ends with the number of "Pop" in parentheses.
    QTest::newRow("genre") << "Combo1"
                           << "Pop" << QByteArrayList{"TCON"} << QByteArray("(13)") << "genre";
}

// A file with both tags shows its ID3v1 tag, which holds less than the ID3v2
// frames: a 40-character album cut to 30, a Korean comment, two genres, a date
// beside the year. Saving after one edit writes the ID3v1 tag from all six
// boxes and, in the ID3v2 tag, only the frames of the box edited.
void SingleFileTest::saveRewritesOnlyTheFramesOfTheEditedBox() {
    QFETCH(QString, box);
    QFETCH(QString, edited);
    QFETCH(QByteArrayList, frames);
    QFETCH(QByteArray, written);
    QFETCH(QString, key);
    const QString album = "An Album Title Of Forty Characters, Long";
    // The data tag is part of the file name, so each row gets its own file.
    const QString v1 =
        fixtures_.mp3(QStringLiteral("both %1.mp3").arg(QTest::currentDataTag()),
                      {"--id3v1-only", "--ta", "V1 Artist", "--tl", album, "--tt", "V1 Title",
                       "--ty", "1999", "--tc", "V1 comment", "--tg", "Rock"});
    const QString comment = QStringLiteral("한국어 설명");
    // The raw UTF-16 code units of the comment in host byte order, two bytes per QChar.
    const QByteArray utf16(reinterpret_cast<const char*>(comment.utf16()), comment.size() * 2);
    // Explicit lengths are needed because the data starts with a NUL byte, where a plain literal
    // would end. The year literals are split so that "\0" is not merged with the following digits
    // into a longer octal escape.
    const QByteArray tag = id3v23Tag(
        id3v23Frame("TPE1", QByteArray("\0V2 Artist", 10)) +
        id3v23Frame("TALB", '\0' + album.toLatin1()) +
        id3v23Frame("TIT2", QByteArray("\0V2 Title", 9)) +
        id3v23Frame("TYER", QByteArray("\0"
                                       "1999",
                                       5)) +
        id3v23Frame("TDRC", QByteArray("\0"
                                       "1999-05-03",
                                       11)) +
        id3v23Frame("COMM", QByteArray("\1kor\xFF\xFE\0\0\xFF\xFE", 10) + utf16) +
        id3v23Frame("TCON", QByteArray("\0Rock;Blues", 11)) +
        id3v23Frame("TRCK", QByteArray("\0"
                                       "3/12",
                                       5)) +
        id3v23Frame("APIC", QByteArray("\0image/png\0\3\0\x89PNG", 17)) + QByteArray(512, '\0'));
    // The built ID3v2 tag is put in front of the ID3v1-tagged file's bytes, under the same file
    // name.
    const QString path = fixtures_.file(QFileInfo(v1).fileName(), tag + fileBytes(v1));
    load(path);
    // The boxes show the ID3v1 values, with the 40-character album cut to 30.
    QCOMPARE(texts(TagBoxNames),
             QStringList({"V1 Artist", album.left(30), "V1 Title", "1999", "V1 comment"}));
    if (box == "Combo1")
        test_->control<QComboBox>(box)->setCurrentText(edited);
    else
        test_->control<QLineEdit>(box)->setText(edited);
    save();

    QCOMPARE(test_->messages->shown.size(), 0);
    const auto before = id3v2Frames(tag);
    const auto after = id3v2Frames(fileBytes(path));
    // No frame is added or dropped. Every frame not edited keeps its exact bytes.
    QCOMPARE(after.size(), before.size());
    for (const QByteArray& id : before.uniqueKeys())
        if (!frames.contains(id))
            QCOMPARE(after.values(id), before.values(id));
    // The year edit rewrites both its frames.
    for (const QByteArray& id : frames)
        QVERIFY2(after.value(id).endsWith(written), after.value(id).constData());
    QCOMPARE(mutagenView(path)["tags"][key].toString(), edited);
    // The ID3v1 tag holds all six boxes as they stand after the save.
    QCOMPARE(runToolOrThrow("mp3info", {"-p", "%a|%l|%t|%y|%c|%g", path}),
             QStringList({text(TagBoxNames[0]), text(TagBoxNames[1]), text(TagBoxNames[2]),
                          text(TagBoxNames[3]), text(TagBoxNames[4]), combo()})
                 .join('|')
                 .toLatin1());
}

QTEST_MAIN(SingleFileTest)
#include "SingleFileTest.moc"
