/*
 * Drives the tag export panel: FlatBttn5 browses for an MP3, puts its path into Text12 and appends
 * six tag rows to the hidden ListView2, and FlatBttn6 asks for a target file and writes every row
 * present as lines ended by CR LF. The export reads the rows, not the file named in Text12, so
 * rows pile up over several browses and a typed path exports nothing. Each test builds a fresh
 * window, and fixture files sit in a temporary folder that lasts as long as the test object.
 */
#include "gui/app/Controls.h"
#include "support/Mp3Fixtures.h"
#include "support/TestWindow.h"
#include "support/Tools.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class TagExportTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup() { test_.reset(); }

    void exportOfABrowsedFile();
    void everyBrowseAddsSixRows();
    void exportNeedsAPathInTheBox();
    void typedPathExportsTheRowsPresent();
    void browseOfAFileThatCannotBeRead();
    void exportFileThatCannotBeWritten_data();
    void exportFileThatCannotBeWritten();
    void cancelledFirstDialogsDoNothing();
    void exportOfAnId3v2OnlyFile();

  private:
    QString tagged(const QString& name, const QString& artist);
    void browse(const std::optional<QString>& answer);
    void exportTo(const std::optional<QString>& answer);
    // Counts the rows collected so far; each successful browse adds six.
    int rowCount() { return int(test_->control<ListView>("ListView2")->rows().texts().size()); }

    QTemporaryDir dir_;
    Mp3Fixtures fixtures_{dir_.path()};
    std::unique_ptr<TestWindow> test_;
};

void TagExportTest::init() {
    test_ = std::make_unique<TestWindow>();
    test_->build();
}

// Genre number 17 is exported as Rock, as exportOfABrowsedFile expects.
QString TagExportTest::tagged(const QString& name, const QString& artist) {
    return fixtures_.mp3(name, {"--id3v1-only", "--ta", artist, "--tl", artist + " Album", "--tt",
                                artist + " Title", "--ty", "1999", "--tc", artist + " Comment",
                                "--tg", "17"});
}

// The answer is queued before the click, since the click opens the dialog; std::nullopt plays a
// cancel.
void TagExportTest::browse(const std::optional<QString>& answer) {
    test_->chooser->answer(answer);
    test_->control<FlatButton>("FlatBttn5")->click();
}

void TagExportTest::exportTo(const std::optional<QString>& answer) {
    test_->chooser->answer(answer);
    test_->control<FlatButton>("FlatBttn6")->click();
}

void TagExportTest::exportOfABrowsedFile() {
    const QString song = tagged("song.mp3", "Artist X");
    browse(song);
    QCOMPARE(test_->control<QLineEdit>("Text12")->text(), song);
    const QString target = fixtures_.path("tags.txt");
    exportTo(target);

    // Each row is a label, a colon, two blanks and the value, ended by CR LF.
    QCOMPARE(fileBytes(target), QByteArray("Artist:  Artist X\r\n"
                                           "Album:  Artist X Album\r\n"
                                           "Song Title:  Artist X Title\r\n"
                                           "Year:  1999\r\n"
                                           "Comments:  Artist X Comment\r\n"
                                           "Genre:  Rock\r\n"));
    QCOMPARE(test_->chooser->calls[0].kind, FileDialogKind::Open);
    QCOMPARE(test_->chooser->calls[0].filter, QString("MP3 Files|*.mp3"));
    QCOMPARE(test_->chooser->calls[1].kind, FileDialogKind::Save);
    QCOMPARE(test_->chooser->calls[1].filter, QString("Text File |*.txt"));
    // The chosen target is remembered in ExportPath, and the row list stays hidden throughout.
    QCOMPARE(test_->window->context().state.ExportPath, target);
    QVERIFY(test_->control<ListView>("ListView2")->isHidden());
    QVERIFY(test_->messages->shown.isEmpty());
}

void TagExportTest::everyBrowseAddsSixRows() {
    browse(tagged("a.mp3", "Alpha"));
    // A file without tags still adds six rows, with empty values, year 0 and an empty genre.
    browse(fixtures_.mp3("untagged.mp3"));
    const QString first = fixtures_.path("first.txt");
    // The second target already holds 5000 bytes and ends up equal to the first, so the export
    // replaces a file's content rather than appending to it.
    const QString second = fixtures_.file("second.txt", QByteArray(5000, 'x'));
    exportTo(first);
    exportTo(second);

    const QByteArray expected = "Artist:  Alpha\r\nAlbum:  Alpha Album\r\nSong Title:  Alpha "
                                "Title\r\nYear:  1999\r\nComments:  Alpha Comment\r\n"
                                "Genre:  Rock\r\n"
                                "Artist:  \r\nAlbum:  \r\nSong Title:  \r\nYear:  0\r\n"
                                "Comments:  \r\nGenre:  \r\n";
    QCOMPARE(fileBytes(first), expected);
    QCOMPARE(fileBytes(second), expected);
    // Two browses of six rows each give 12.
    QCOMPARE(rowCount(), 12);
}

void TagExportTest::exportNeedsAPathInTheBox() {
    // With Text12 empty the panel stops before any dialog opens: an Information icon under an
    // ERROR title, and no file created.
    exportTo(fixtures_.path("never.txt"));
    QCOMPARE(test_->messages->shown.size(), 1);
    QCOMPARE(test_->messages->shown[0].title, QString("ERROR"));
    QCOMPARE(test_->messages->shown[0].text, QString("You must select a MP3 File first"));
    QCOMPARE(test_->messages->shown[0].icon, MessageIcon::Information);
    QVERIFY(test_->chooser->calls.isEmpty());
    QVERIFY(!QFile::exists(fixtures_.path("never.txt")));
}

void TagExportTest::typedPathExportsTheRowsPresent() {
    // A typed path adds no rows, so the export writes nothing and leaves the old target empty.
    test_->control<QLineEdit>("Text12")->setText("/music/typed.mp3");
    const QString target = fixtures_.file("old.txt", "old content\r\n");
    exportTo(target);
    QCOMPARE(fileBytes(target), QByteArray());
    QVERIFY(test_->messages->shown.isEmpty());
}

void TagExportTest::browseOfAFileThatCannotBeRead() {
    const QString missing = fixtures_.path("missing.mp3");
    // The unreadable path still lands in Text12 but adds no rows; each such browse shows its own
    // error message.
    browse(missing);
    QCOMPARE(test_->control<QLineEdit>("Text12")->text(), missing);
    QCOMPARE(rowCount(), 0);
    QCOMPARE(test_->messages->shown.size(), 1);
    QCOMPARE(test_->messages->shown[0].title, QString("ERROR"));
    QCOMPARE(test_->messages->shown[0].icon, MessageIcon::Error);
    QVERIFY(test_->messages->shown[0].text.contains(missing));

    browse(fixtures_.file("words.mp3", "Only words.\n"));
    QCOMPARE(rowCount(), 0);
    QCOMPARE(test_->messages->shown.size(), 2);
}

void TagExportTest::exportFileThatCannotBeWritten_data() {
    QTest::addColumn<QString>("target");
    // Two targets that cannot be opened for writing: a path whose folder is missing, and a folder
    // named like a text file, which is made here before the row is used.
    QTest::newRow("missing folder") << fixtures_.path("nowhere/tags.txt");
    QDir(dir_.path()).mkdir("folder.txt");
    QTest::newRow("folder") << fixtures_.path("folder.txt");
}

void TagExportTest::exportFileThatCannotBeWritten() {
    QFETCH(QString, target);
    browse(tagged("kept.mp3", "Kept"));
    exportTo(target);
    QCOMPARE(test_->messages->shown.size(), 1);
    QCOMPARE(test_->messages->shown[0].title, QString("ERROR"));
    QCOMPARE(test_->messages->shown[0].icon, MessageIcon::Warning);
    QVERIFY2(test_->messages->shown[0].text.contains(target),
             qPrintable(test_->messages->shown[0].text));
}

void TagExportTest::cancelledFirstDialogsDoNothing() {
    // Both dialogs are cancelled: Text12 stays empty, ExportPath stays empty, and no file appears
    // in the folder.
    const QStringList filesBefore = QDir(dir_.path()).entryList(QDir::Files);
    browse(std::nullopt);
    QCOMPARE(test_->control<QLineEdit>("Text12")->text(), QString());
    QCOMPARE(rowCount(), 0);
    test_->control<QLineEdit>("Text12")->setText("/music/typed.mp3");
    exportTo(std::nullopt);
    QCOMPARE(test_->window->context().state.ExportPath, QString());
    QVERIFY(test_->messages->shown.isEmpty());
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), filesBefore);
}

// The rows show what the tag editors show: a file without an ID3v1 tag gives
// its ID3v2 values, a genre name outside the table as it is.
void TagExportTest::exportOfAnId3v2OnlyFile() {
    const QString song =
        fixtures_.mp3("v2.mp3", {"--id3v2-only", "--ta", "V2 Artist", "--tl", "V2 Album", "--tt",
                                 "V2 Title", "--ty", "2001", "--tc", "V2 Comment"});
    // The id3v2 tool sets a genre name outside the table, and the export writes that name
    // unchanged.
    runToolOrThrow("id3v2", {"-2", "--TCON", "Synthwave", song});
    browse(song);
    const QString target = fixtures_.path("v2.txt");
    exportTo(target);
    QCOMPARE(fileBytes(target), QByteArray("Artist:  V2 Artist\r\n"
                                           "Album:  V2 Album\r\n"
                                           "Song Title:  V2 Title\r\n"
                                           "Year:  2001\r\n"
                                           "Comments:  V2 Comment\r\n"
                                           "Genre:  Synthwave\r\n"));
}

QTEST_MAIN(TagExportTest)
#include "TagExportTest.moc"
