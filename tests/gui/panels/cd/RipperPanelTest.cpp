/*
 * Drives the ripper panel of a test window end to end, with disc images written to a temporary
 * folder standing in as extra CD drives next to the machine's own. Each test calls build, which
 * passes the image paths through an environment variable before the window is made, then picks a
 * drive, selects tracks, sets the output box and clicks "Rip". Results are checked through the
 * recorded message boxes and the WAV files left in the "out" folder. cleanup destroys the window
 * and empties "out" so that no test sees another's files.
 */
#include "core/cd/CdioDisc.h"
#include "core/cd/CdioReader.h"
#include "gui/app/Controls.h"
#include "gui/app/Navigation.h"
#include "support/AudioDiscImage.h"
#include "support/FileSizeLimit.h"
#include "support/TestFiles.h"
#include "support/TestWindow.h"

#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>
#include <optional>

namespace {
const QString Prompt = QStringLiteral("Please selct your audio CD drive from above.");

// A machine whose drive access layer cannot start.
class AccessLayerDown : public CdioReader {
  public:
    // A nonzero result here is what accessLayerThatCannotStartEndsTheProgram expects the panel to
    // treat as a failed start.
    int initAspi() override { return 1; }
};

// Collects each row's text in list order, so a whole list can be compared with one QCOMPARE.
QStringList rows(const QListWidget* list) {
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}
} // namespace

class RipperPanelTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Filled once in initTestCase and shared by every test as the expected audio of each track.
    QList<QByteArray> disc; // the tracks of disc.cue
    QByteArray otherTrack;  // the one track of other.cue
    std::unique_ptr<TestWindow> t;
    // Counted once in initTestCase; chooseImage adds it to an image's index, and
    // rows(...).mid(drives) skips these rows.
    int drives = 0; // the machine's own, listed before the images

    QString path(const QString& name) const { return dir.filePath(name); }
    QListWidget* trackList() { return t->control<QListWidget>("List2"); }
    QListWidget* driveList() { return t->control<QListWidget>("List3"); }
    QLineEdit* output() { return t->control<QLineEdit>("Text15"); }
    FlatButton* ripButton() { return t->control<FlatButton>("FlatBttn17"); }
    FloatProgressBar* bar() { return t->control<FloatProgressBar>("ProgressBar3"); }

    // The window with these images (by file name in the test folder) as drives.
    void build(const QStringList& images, std::unique_ptr<ACD> reader = nullptr) {
        QStringList paths;
        for (const QString& image : images)
            paths << path(image);
        // Must be set before the TestWindow is constructed, since the window lists its drives when
        // it is built; the paths are joined with ':'.
        qputenv("QUELTA_CD_IMAGES", QFile::encodeName(paths.join(':')));
        t = std::make_unique<TestWindow>();
        // Without a reader the window keeps the cdReader it made itself.
        if (reader)
            t->services.cdReader = std::move(reader);
        t->build().show();
        // Clicks in later steps are sent to on-screen positions, so the window has to be exposed
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(t->window.get()));
        showPanel();
    }
    // Clicking this navigation caption both opens the panel and, when it is already open, shows it
    // again, which is what showingAgainKeepsTheTracksOfTheDriveThatIsRead relies on.
    void showPanel() { t->window->itemClick(QString::fromUtf16(navigationTable[9].caption)); }
    // Clicks a drive and waits for its tracks to be counted.
    void chooseDrive(int row) {
        QListWidget* list = driveList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
        // The drive list is disabled while a worker reads the table of contents, so its return to
        // enabled marks the end of the count.
        QVERIFY(QTest::qWaitFor([list] { return list->isEnabled(); }, 60000));
    }
    void chooseImage(int image) { chooseDrive(drives + image); }
    void selectTracks(const QList<int>& tracks) {
        trackList()->clearSelection();
        for (int track : tracks)
            trackList()->item(track - 1)->setSelected(true);
    }
    // Clicks "Rip" and waits for the completion message.
    void ripAndWait() {
        ripButton()->click();
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Waits for the last message rather than any message, so an error shown earlier in
                // the same run does not end the wait.
                return !t->messages->shown.isEmpty() &&
                       t->messages->shown.last().title == "Task Finished";
            },
            60000));
    }
    QStringList messageTexts() const {
        QStringList texts;
        for (const RecordingMessages::Message& message : t->messages->shown)
            texts << message.title + ": " + message.text;
        return texts;
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        drives = static_cast<int>(machineCdDrives().size());
        // 44100 is 75 × 588, so these three lengths leave remainders of 7, 1 and 300 over a
        // multiple of 588 and do not end on a sector boundary; the ripped files are therefore
        // compared with paddedToSectors.
        disc = {noiseSamples(44100 + 7, 1), toneSamples(588 * 50 + 1, 440),
                noiseSamples(2 * 44100 + 300, 3)};
        writeDiscImage(path("disc.cue"),
                       {{disc[0]}, {disc[1], QStringLiteral("Second Tone")}, {disc[2]}});
        otherTrack = noiseSamples(30000, 4);
        writeDiscImage(path("other.cue"), {{otherTrack}});
        QList<DiscTrack> twelve;
        for (int track = 1; track <= 12; ++track)
            twelve.append(DiscTrack(toneSamples(588, 100 * track)));
        writeDiscImage(path("twelve.cue"), twelve);
        // The second track is given the mode MODE1/2352, which the "data track" row expects to be
        // refused.
        writeDiscImage(path("mixed.cue"),
                       {{disc[1]}, {disc[0], QString(), QStringLiteral("MODE1/2352")}});
        QVERIFY(QDir(dir.path()).mkdir("out"));
    }
    void cleanup() {
        // The window is destroyed before "out" is cleared, so that no reader it still runs can
        // write into the fresh folder.
        t.reset();
        qunsetenv("QUELTA_CD_IMAGES");
        QDir out(path("out"));
        QVERIFY(out.removeRecursively() && QDir(dir.path()).mkdir("out"));
    }

    void withoutDrivesOrImagesTheListIsEmpty() {
        build({});
        QCOMPARE(driveList()->count(), drives);
        // With no images, only the machine's drives are listed and the prompt line shows Prompt.
        QCOMPARE(t->control<QLineEdit>("Text16")->text(), Prompt);
        QVERIFY(t->messages->shown.isEmpty());
    }

    void accessLayerThatCannotStartEndsTheProgram() {
        build({"disc.cue"}, std::make_unique<AccessLayerDown>());
        QCOMPARE(t->messages->shown.size(), 1);
        QCOMPARE(t->messages->shown[0].title, QString("Quelta Pro"));
        QCOMPARE(t->messages->shown[0].text,
                 QString("Can\u00b4t initialize ASPI ! Please use a newer version of ASPI. "
                         "Program abort!"));
        QCOMPARE(t->messages->shown[0].icon, MessageIcon::None);
        // The program is expected to stop after the one message, before any drive is listed,
        // including the machine's own.
        QCOMPARE(driveList()->count(), 0);
    }

    void aDriveListsItsTracksOnce() {
        build({"disc.cue", "twelve.cue"});
        QCOMPARE(rows(driveList()).mid(drives),
                 QStringList({"Disc image: disc.cue", "Disc image: twelve.cue"}));
        chooseImage(1);
        // Choosing the same drive twice must still give 12 rows, not 24.
        chooseImage(1);
        QCOMPARE(t->control<QLineEdit>("Text16")->text(), QString("Disc image: twelve.cue"));
        QCOMPARE(trackList()->count(), 12);
        QCOMPARE(trackList()->item(6)->text(), QString("Track 07"));
        QCOMPARE(trackList()->item(11)->text(), QString("Track 12"));
        chooseImage(0);
        QCOMPARE(rows(trackList()), QStringList({"Track 01", "Track 02", "Track 03"}));
    }

    // The tracks are counted on a worker: meanwhile the drive list and "Rip"
    // cannot be used and the prompt line says what is going on.
    void tracksAreCountedInTheBackground() {
        build({"disc.cue"});
        QListWidget* list = driveList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(drives)).center());
        // Checked right after the click, before the worker has had time to finish.
        QVERIFY(!list->isEnabled());
        QVERIFY(!ripButton()->isEnabled());
        QCOMPARE(t->control<QLineEdit>("Text16")->text(),
                 QString("Reading the table of contents: Disc image: disc.cue"));
        QVERIFY(QTest::qWaitFor([list] { return list->isEnabled(); }, 60000));
        QVERIFY(ripButton()->isEnabled());
        QCOMPARE(t->control<QLineEdit>("Text16")->text(), QString("Disc image: disc.cue"));
        QCOMPARE(rows(trackList()), QStringList({"Track 01", "Track 02", "Track 03"}));
    }

    void ripFollowsTheOutputBoxOnceItChanged() {
        build({"disc.cue"});
        // Until the box is first edited, "Rip" does not depend on whether the box is empty.
        QVERIFY(ripButton()->isEnabled()); // at first, even with the box empty
        QTest::keyClicks(output(), "a");
        QVERIFY(ripButton()->isEnabled());
        QTest::keyClick(output(), Qt::Key_Backspace);
        // Once edited, "Rip" is disabled exactly while the box is empty.
        QVERIFY(!ripButton()->isEnabled());
        QTest::keyClicks(output(), "b");
        QVERIFY(ripButton()->isEnabled());
    }

    void browseFillsTheBoxAndACancelChangesNothing() {
        build({"disc.cue"});
        t->chooser->answer(path("out/chosen.wav"));
        t->control<FlatButton>("FlatBttn19")->click();
        QCOMPARE(output()->text(), path("out/chosen.wav"));
        // std::nullopt plays a cancelled dialog, which must leave the box as it was.
        t->chooser->answer(std::nullopt);
        t->control<FlatButton>("FlatBttn19")->click();
        QCOMPARE(output()->text(), path("out/chosen.wav"));
        QCOMPARE(t->chooser->calls.size(), 2);
        QCOMPARE(t->chooser->calls[1].kind, FileDialogKind::Save);
        QCOMPARE(t->chooser->calls[1].filter, QString("WAV Files |*.wav"));
        // The second call starts from what the box already holds.
        QCOMPARE(t->chooser->calls[1].start, path("out/chosen.wav"));
    }

    // Several tracks go to numbered files, one after the other, with one
    // completion message; meanwhile neither "Rip" nor the drive list can be used.
    void selectedTracksGoToNumberedFiles() {
        build({"disc.cue"});
        chooseImage(0);
        selectTracks({1, 2, 3});
        output()->setText(path("out/rip.b.wav"));
        // Records every value the bar passes through, because once the run ends the bar is back at
        // 0 and the final value alone would show nothing.
        QSignalSpy barValues(bar(), &QProgressBar::valueChanged);
        ripButton()->click();
        QVERIFY(!ripButton()->isEnabled());
        QVERIFY(!driveList()->isEnabled());
        QVERIFY(!t->window->context().state.RipFinished);
        QVERIFY(QTest::qWaitFor([&] { return !t->messages->shown.isEmpty(); }, 60000));
        QCOMPARE(messageTexts(),
                 QStringList{"Task Finished: Ripping of track(s) has been completed"});
        QCOMPARE(t->messages->shown[0].icon, MessageIcon::Information);
        for (int track = 1; track <= 3; ++track)
            QCOMPARE(readBytes(path("out/rip.b-0%1.wav").arg(track)).mid(44),
                     paddedToSectors(disc[track - 1]));
        QCOMPARE(QDir(path("out")).count(), 3 + 2); // with "." and ".."
        QVERIFY(barValues.contains(QVariantList{100}));
        // The bar reached 100 during the run and is reset to 0 at the end.
        QCOMPARE(bar()->floatValue(), 0.0f);
        QVERIFY(ripButton()->isEnabled() && driveList()->isEnabled());
        QVERIFY(t->window->context().state.RipFinished);
    }

    void oneTrackGoesToTheNameAsTyped() {
        build({"disc.cue"});
        chooseImage(0);
        selectTracks({2});
        // With a single track no number is added, and a name without an extension is used as it
        // stands.
        output()->setText(path("out/single"));
        ripAndWait();
        QCOMPARE(readBytes(path("out/single")).mid(44), paddedToSectors(disc[1]));
    }

    // A failed read shows the panel's message with its reason on a second
    // line, and the loop goes on with the next track.
    void aFailedReadSaysWhyAndTheLoopGoesOn_data() {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QList<int>>("tracks");
        QTest::addColumn<QString>("target"); // in out/
        QTest::addColumn<qint64>("fileSizeLimit");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("data track")
            << "mixed.cue" << QList<int>{1, 2} << "mixed.wav" << qint64(0)
            << "Track 2 is a data track, not audio." << QStringList{"mixed-01.wav"};
        QTest::newRow("BIN cut short")
            << "cut.cue" << QList<int>{1, 2} << "cut.wav" << qint64(0)
            << "Track 2 does not fit the disc image" << QStringList{"cut-01.wav"};
        QTest::newRow("missing output folder")
            << "disc.cue" << QList<int>{2} << "gone/one.wav" << qint64(0)
            << "Cannot write \"" + path("out/gone/one.wav") + "\"" << QStringList();
        QTest::newRow("full disk")
            << "disc.cue" << QList<int>{3} << "full.wav" << qint64(44 + 2352 * 10)
            << "Cannot write \"" + path("out/full.wav") + "\": " << QStringList();
    }
    void aFailedReadSaysWhyAndTheLoopGoesOn() {
        QFETCH(QList<int>, tracks);
        QFETCH(QString, image);
        QFETCH(QString, target);
        QFETCH(qint64, fileSizeLimit);
        QFETCH(QString, reason);
        QFETCH(QStringList, written);
        writeDiscImage(path("cut.cue"), {{disc[1]}, {disc[2]}});
        // Rewritten for every data row, because it reads back the BIN file just written and trims
        // it.
        writeBytes(path("cut.bin"), readBytes(path("cut.bin")).chopped(1000));
        build({image});
        chooseImage(0);
        ripButton()->click();
        // A click with nothing selected must refuse to rip; the message is cleared so the two
        // counted below come only from the real run.
        QCOMPARE(messageTexts(), QStringList{"ERROR: Please select a track to rip"});
        QCOMPARE(t->messages->shown[0].icon, MessageIcon::Information);
        t->messages->shown.clear();

        selectTracks(tracks);
        output()->setText(path("out/") + target);
        std::optional<FileSizeLimit> limit;
        if (fileSizeLimit > 0)
            limit.emplace(fileSizeLimit);
        ripAndWait();
        // Lifts the cap before the checks below read the output folder.
        limit.reset();
        const QStringList texts = messageTexts();
        QCOMPARE(texts.size(), 2);
        QVERIFY2(texts[0].startsWith("Quelta Pro: Error: can not read track!\n") &&
                     texts[0].contains(reason),
                 qPrintable(texts[0]));
        QCOMPARE(t->messages->shown[0].icon, MessageIcon::None);
        QCOMPARE(texts[1], QString("Task Finished: Ripping of track(s) has been completed"));
        // Also proves that no partial file is left for the failed track.
        QCOMPARE(QDir(path("out")).entryList(QDir::Files | QDir::Hidden), written);
    }

    // Cancel ends the whole run: the track being read is dropped, no later
    // one starts, and the closing message names the tracks that were written.
    void cancelEndsTheWholeRun() {
        // Two minutes through paranoia: long enough for the cancel to come mid-read.
        writeDiscImage(path("long.cue"),
                       {{disc[0]}, {noiseSamples(44100, 7).repeated(120)}, {disc[2]}});
        // Verified reading is slower, so the two-minute track 2 is still being read when the
        // cancel arrives.
        build({"long.cue"}, std::make_unique<CdioReader>(CdioReader::ImageReading::Verified));
        chooseImage(0);
        selectTracks({1, 2, 3});
        output()->setText(path("out/cancelled.wav"));
        ripButton()->click();
        QVERIFY(
            QTest::qWaitFor([&] { return QFile::exists(path("out/cancelled-01.wav")); }, 60000));
        t->control<FlatButton>("FlatBttn18")->click();
        QVERIFY(QTest::qWaitFor([&] { return !t->messages->shown.isEmpty(); }, 60000));
        // Gives a later track time to start, so the file check below would catch one that did.
        QTest::qWait(200); // no further track starts
        QCOMPARE(messageTexts(),
                 QStringList{"Task Finished: Ripping of track(s) has been cancelled\nTrack(s) "
                             "written: 01; the rest were cancelled."});
        QCOMPARE(QDir(path("out")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"cancelled-01.wav"});
        QVERIFY(ripButton()->isEnabled() && driveList()->isEnabled());

        t->messages->shown.clear();
        selectTracks({2, 3});
        ripButton()->click();
        // Cancelled at once, before any track has been finished.
        t->control<FlatButton>("FlatBttn18")->click();
        QVERIFY(QTest::qWaitFor([&] { return !t->messages->shown.isEmpty(); }, 60000));
        QCOMPARE(messageTexts(),
                 QStringList{"Task Finished: Ripping of track(s) has been cancelled\nNo track "
                             "was written."});
        QCOMPARE(QDir(path("out")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"cancelled-01.wav"});
    }

    void anImageThatCannotBeReadSaysWhy() {
        // The sheet is random bytes and its BIN is a single sector of zeros.
        writeBytes(path("garbage.cue"), noiseSamples(100, 8));
        writeBytes(path("garbage.bin"), QByteArray(2352, '\0'));
        build({"garbage.cue"});
        chooseImage(0);
        QCOMPARE(trackList()->count(), 0);
        QCOMPARE(t->messages->shown.size(), 1);
        QCOMPARE(t->messages->shown[0].title, QString("ERROR"));
        QVERIFY(t->messages->shown[0].text.contains("is not a disc image that can be read"));
    }

    // Closing the window stops the read: no file is left half-written (one
    // the read finished before the window went is whole).
    void closingTheWindowDuringAReadLeavesNoPartialFile() {
        build({"disc.cue"});
        chooseImage(0);
        selectTracks({3});
        output()->setText(path("out/closed.wav"));
        ripButton()->click();
        // Destroys the window straight after "Rip", while the worker may still be reading track 3.
        t.reset();
        QCoreApplication::processEvents();
        const QStringList left = QDir(path("out")).entryList(QDir::Files | QDir::Hidden);
        // Either no file is left, or the read finished before the window went and the file is
        // complete.
        QVERIFY(left.isEmpty() || left == QStringList{"closed.wav"});
        if (!left.isEmpty())
            QCOMPARE(readBytes(path("out/closed.wav")).mid(44), paddedToSectors(disc[2]));
    }

    // Showing the panel again lists the drives anew and shows the prompt, the
    // tracks stay, and a rip reads from the drive they belong to.
    void showingAgainKeepsTheTracksOfTheDriveThatIsRead() {
        build({"disc.cue", "other.cue"});
        chooseImage(1);
        showPanel();
        // The prompt line is reset, but the track list from other.cue is kept.
        QCOMPARE(t->control<QLineEdit>("Text16")->text(), Prompt);
        QCOMPARE(rows(trackList()), QStringList{"Track 01"});
        // The drive list is rebuilt, not added to, so the count stays the same.
        QCOMPARE(driveList()->count(), drives + 2);
        selectTracks({1});
        output()->setText(path("out/other.wav"));
        ripAndWait();
        // The file holds other.cue's track, not the first track of disc.cue, which is listed
        // first.
        QCOMPARE(readBytes(path("out/other.wav")).mid(44), paddedToSectors(otherTrack));
    }

    void droppedSheetsBecomeDrives() {
        build({"disc.cue"});
        QWidget* viewport = driveList()->viewport();
        // Events go to the window's native handle, so the viewport's center is mapped into window
        // coordinates.
        const QPoint at = viewport->mapTo(t->window.get(), viewport->rect().center());
        const auto drop = [&](const QString& file) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(file)});
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(t->window->windowHandle(), &enter);
            // A refused drag enter means no drop is sent, and the file counts as rejected.
            if (!enter.isAccepted())
                return false;
            QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(t->window->windowHandle(), &dropped);
            QCoreApplication::processEvents();
            return dropped.isAccepted();
        };
        // A BIN file is refused; only a cue sheet becomes a drive.
        QVERIFY(!drop(path("disc.bin")));
        QVERIFY(drop(path("twelve.cue")));
        QCOMPARE(rows(driveList()).mid(drives),
                 QStringList({"Disc image: disc.cue", "Disc image: twelve.cue"}));
        // Showing the panel again keeps the dropped sheet in the list, next to the image passed
        // through the environment.
        showPanel(); // the dropped sheet stays a drive
        QCOMPARE(driveList()->count(), drives + 2);
        chooseImage(1);
        QCOMPARE(trackList()->count(), 12);
        QVERIFY(t->messages->shown.isEmpty());
    }
};

QTEST_MAIN(RipperPanelTest)
#include "RipperPanelTest.moc"
