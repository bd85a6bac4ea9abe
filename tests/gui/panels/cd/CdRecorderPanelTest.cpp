// The CR panel: the writer search, the file list's drops, browsing and keys,
// the write with its refusals and status lines. A scripted writer stands in
// where only a drive could show a case; the real writer writes disc images.
#include "core/cd/ACDWRITE.h"
#include "core/cd/DiscImageFolder.h"
#include "gui/app/Controls.h"
#include "support/CdAudioFixtures.h"
#include "support/TestFiles.h"
#include "support/TestWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

namespace {

// Recorder keeps the row's trailing blanks because itemClick matches captions exactly; AppTitle is
// the title the list prompt is shown under.
const QString Recorder = QStringLiteral("CD Recorder         ");
const QString AppTitle = QStringLiteral("Quelta Pro");

// A writer whose devices and answers the test sets, and which logs what the
// panel asked of it.
class ScriptedWriter : public ACDWRITE {
  public:
    // One listed drive: its name, and the writer type reported once it is selected. The tests
    // treat types 1 to 99 as known, and 0 and 100 as unknown.
    struct Device {
        QString name;
        int type;
    };
    QList<Device> devices;
    // Returned by initAspi; a nonzero value makes the panel end the program, as
    // accessLayerThatCannotStartEndsTheProgram shows.
    int aspi = 0;
    QStringList refused; // paths addTrack refuses
    // Returned by writeTracks; a nonzero value makes the panel report that the tracks could not be
    // written.
    int writeResult = 0;
    // Reported by listing(). One test sets it, then clears it and emits devicesListed to play a
    // search that ends later.
    bool stillListing = false;
    // Every call the panel makes, in order, so that tests can compare exact sequences.
    QStringList log;

    int initAspi() override {
        log << "InitAspi";
        return aspi;
    }
    bool listing() const override { return stillListing; }
    int deviceCount() const override { return static_cast<int>(devices.size()); }
    // QList::value gives a default Device for an index out of range, so an unknown index yields an
    // empty name, and writerType before any selectDevice (current_ still -1) yields type 0.
    QString deviceName(int index) const override { return devices.value(index).name; }
    QString deviceNote(int) const override { return {}; }
    void selectDevice(int index) override {
        log << QStringLiteral("SelectDevice %1").arg(index);
        current_ = index;
    }
    int writerType() const override { return devices.value(current_).type; }
    void setWriterType(int type) override { log << QStringLiteral("SetWriterType %1").arg(type); }
    void setPresetValue(int value) override { log << QStringLiteral("PresetValue %1").arg(value); }
    void setAutoEject(bool on) override { log << QStringLiteral("AutoEject %1").arg(on); }
    void setCloseDisc(bool on) override { log << QStringLiteral("CloseDisc %1").arg(on); }
    void setTestMode(bool on) override { log << QStringLiteral("TestMode %1").arg(on); }
    void setWriteSpeed(int factor) override { log << QStringLiteral("WriteSpeed %1").arg(factor); }
    // A refused path first emits errorText with a reason and then returns 1, so the panel already
    // has the writer's detail when it builds its message; any other path returns 0.
    int addTrack(const QString& path, bool) override {
        log << "AddTrack " + path;
        if (!refused.contains(path))
            return 0;
        emit errorText(1, QStringLiteral("\"%1\" is sampled at 48000 Hz.").arg(path));
        return 1;
    }
    void resetWriter() override { log << "ResetWriter"; }
    int writeTracks() override {
        log << "WriteTracks";
        return writeResult;
    }
    bool writing() const override { return false; }

  private:
    int current_ = -1;
};

// Returns a new QMimeData the caller owns; drop wraps it in a unique_ptr.
QMimeData* filesData(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    return data;
}

QStringList rows(QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

} // namespace

class CdRecorderPanelTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestWindow> test_;
    ScriptedWriter* writer_ = nullptr; // owned by the window
    int endCalls_ = 0;
    QTemporaryDir dir_;

    // The window with a scripted writer (`devices` set) or the real one.
    void build(const QList<ScriptedWriter::Device>* devices, int aspi = 0) {
        test_ = std::make_unique<TestWindow>();
        writer_ = nullptr;
        if (devices) {
            auto scripted = std::make_unique<ScriptedWriter>();
            scripted->devices = *devices;
            scripted->aspi = aspi;
            writer_ = scripted.get();
            test_->services.writer = std::move(scripted);
        }
        endCalls_ = 0;
        test_->services.endProgram = [this] { ++endCalls_; };
        test_->build();
        test_->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(test_->window.get()));
        test_->window->itemClick(Recorder);
    }
    // The default is a single Image device of type 1, which is chosen at once.
    void buildScripted(const QList<ScriptedWriter::Device>& devices = {{"Image", 1}}) {
        build(&devices);
    }
    template <class T> T* control(const char* name) {
        return test_->control<T>(QString::fromLatin1(name));
    }
    QListWidget* files() { return control<QListWidget>("List4"); }
    QStringList messageTexts() {
        QStringList texts;
        for (const auto& message : test_->messages->shown)
            texts << message.text;
        return texts;
    }
    void click(const char* button) { control<QAbstractButton>(button)->click(); }

    // Drags and drops onto the file list through the window, as the window
    // system delivers them.
    bool drop(const QStringList& paths) {
        const std::unique_ptr<QMimeData> data(filesData(paths));
        QWidget* target = files()->viewport();
        const QPoint at = target->mapTo(test_->window.get(), target->rect().center());
        QWindow* window = test_->window->windowHandle();
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &dropped);
        QCoreApplication::processEvents();
        return dropped.isAccepted();
    }

  private slots:
    void cleanup() { test_.reset(); }

    // The first device of a known type (1 to 99) in the writer's order is
    // chosen; the list is rebuilt on every showing.
    void searchChoosesTheFirstKnownType() {
        // The build already showed the panel once; clicking Recorder again must rebuild the list
        // to four rows, not eight. Reader (type 0) and Odd (type 100) are passed over, and
        // SelectDevice stops at 2 with Burner.
        buildScripted({{"Reader", 0}, {"Odd", 100}, {"Burner", 2}, {"Image", 1}});
        test_->window->itemClick(Recorder);
        QCOMPARE(rows(control<QListWidget>("List5")),
                 (QStringList{"Reader", "Odd", "Burner", "Image"}));
        QCOMPARE(control<QLineEdit>("Text18")->text(), QStringLiteral("Burner"));
        QCOMPARE(control<QLineEdit>("Text17")->text(), QStringLiteral("2"));
        QVERIFY(test_->messages->shown.isEmpty());
        // The tail of the log after the second showing: the preset value, the start of the access
        // layer, the selections up to the chosen device, its type, then the start options.
        const QStringList expected{
            "PresetValue 120", "InitAspi",    "SelectDevice 0", "SelectDevice 1", "SelectDevice 2",
            "SetWriterType 2", "AutoEject 1", "CloseDisc 0",    "TestMode 1",     "WriteSpeed 2"};
        QCOMPARE(writer_->log.mid(writer_->log.size() - expected.size()), expected);
    }

    // With more than one writer the list stays open and a click chooses: a
    // known type is taken as it is, any other is asked for. A single writer
    // leaves nothing to choose.
    void aListOfWritersLetsTheUserChoose() {
        // Three writers of known type and a reader: the list is enabled and the first row is
        // current.
        buildScripted({{"Burner", 2}, {"Second burner", 2}, {"Image", 1}, {"Reader", 0}});
        auto* list = control<QListWidget>("List5");
        QVERIFY(list->isEnabled());
        QCOMPARE(list->currentRow(), 0);
        writer_->log.clear();
        const auto clickRow = [list](int row) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(row)).center());
        };
        clickRow(2);
        QCOMPARE(control<QLineEdit>("Text18")->text(), QStringLiteral("Image"));
        QCOMPARE(control<QLineEdit>("Text17")->text(), QStringLiteral("1"));
        // A click selects the row's device and sets its type at once, without a question;
        // log.mid(2) below skips these two entries.
        QCOMPARE(writer_->log, (QStringList{"SelectDevice 2", "SetWriterType 1"}));
        QVERIFY(list->isEnabled());
        clickRow(1);
        QCOMPARE(control<QLineEdit>("Text18")->text(), QStringLiteral("Second burner"));
        QCOMPARE(writer_->log.mid(2), (QStringList{"SelectDevice 1", "SetWriterType 2"}));
        QVERIFY(test_->messages->shown.isEmpty());
        // Reader has type 0, so its row is chosen but the user is asked to type a writer type.
        clickRow(3);
        QCOMPARE(control<QLineEdit>("Text18")->text(), QStringLiteral("Reader"));
        QCOMPARE(messageTexts(),
                 QStringList{"Please insert your writer type and then press \"manual set\"."});
        QVERIFY(list->isEnabled());

        // A single device leaves nothing to choose, so the list is disabled.
        buildScripted({{"Image", 1}});
        QVERIFY(!control<QListWidget>("List5")->isEnabled());
        QCOMPARE(control<QLineEdit>("Text18")->text(), QStringLiteral("Image"));
    }

    // While the writer still looks for its drives, the list and the write
    // wait; the list comes when the writer has it.
    void writersListedInTheBackground() {
        // Built by hand rather than with build(), so that stillListing is set before the window
        // first asks the writer.
        test_ = std::make_unique<TestWindow>();
        auto scripted = std::make_unique<ScriptedWriter>();
        scripted->devices = {{"Burner", 2}, {"Image", 1}};
        scripted->stillListing = true;
        writer_ = scripted.get();
        test_->services.writer = std::move(scripted);
        test_->build().show();
        QVERIFY(QTest::qWaitForWindowExposed(test_->window.get()));
        test_->window->itemClick(Recorder);
        auto* list = control<QListWidget>("List5");
        // Until the search ends the list is empty and disabled, the write button is off and Text18
        // shows a placeholder, but test mode is already checked and was logged once.
        QCOMPARE(list->count(), 0);
        QVERIFY(!list->isEnabled());
        QVERIFY(!control<QWidget>("Command2")->isEnabled());
        QCOMPARE(control<QLineEdit>("Text18")->placeholderText(),
                 QStringLiteral("Looking for CD writers..."));
        QVERIFY(control<QCheckBox>("Check2")->isChecked());
        QCOMPARE(writer_->log.filter("TestMode").size(), 1); // the options came at once

        writer_->stillListing = false;
        // The list fills as soon as devicesListed is emitted, because the checks right after it
        // run without the event loop; Burner, the first known type, is chosen.
        emit writer_->devicesListed();
        QCOMPARE(rows(list), (QStringList{"Burner", "Image"}));
        QVERIFY(list->isEnabled());
        QVERIFY(control<QWidget>("Command2")->isEnabled());
        QCOMPARE(control<QLineEdit>("Text18")->text(), QStringLiteral("Burner"));
        QCOMPARE(control<QLineEdit>("Text18")->placeholderText(), QString());
        QVERIFY(test_->messages->shown.isEmpty());
    }

    // Without a known writer the list is offered; a click chooses a row, and
    // "manual set" (or Enter) hands over the typed type when it is 1 to 99.
    void manualChoiceAndManualSet() {
        // Neither device has a known type, so nothing is chosen and the user is told to pick from
        // the list.
        buildScripted({{"Reader", 0}, {"Odd", 100}});
        auto* list = control<QListWidget>("List5");
        QVERIFY(list->isEnabled());
        QCOMPARE(control<QLineEdit>("Text18")->text(), QString());
        QCOMPARE(messageTexts(),
                 QStringList{
                     "Please select your CD writer in the top list box left with a double click."});
        QCOMPARE(test_->messages->shown.first().title, AppTitle);

        writer_->log.clear();
        // Odd (type 100) is selected, but no type is set and the user is asked to type one.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(1)).center());
        QCOMPARE(control<QLineEdit>("Text18")->text(), QStringLiteral("Odd"));
        QVERIFY(list->isEnabled()); // two writers: the choice stays open
        QCOMPARE(writer_->log, QStringList{"SelectDevice 1"});
        QCOMPARE(messageTexts().last(),
                 QStringLiteral("Please insert your writer type and then press \"manual set\"."));

        auto* type = control<QLineEdit>("Text17");
        type->setText("7");
        // 7 lies in 1 to 99, so it goes to the writer.
        click("ManualSet");
        QCOMPARE(writer_->log.last(), QStringLiteral("SetWriterType 7"));
        // 100 and 0 fall outside 1 to 99 and "two" is no number; each Return shows one ERROR
        // message and sets nothing, so SetWriterType stays logged only for 7.
        for (const char* typed : {"100", "0", "two"}) {
            test_->messages->shown.clear();
            type->setText(QString::fromLatin1(typed));
            QTest::keyClick(type, Qt::Key_Return);
            QCOMPARE(test_->messages->shown.size(), 1);
            QCOMPARE(test_->messages->shown.first().title, QStringLiteral("ERROR"));
            QVERIFY(messageTexts().first().contains("from 1 to 99"));
        }
        QCOMPARE(writer_->log.filter("SetWriterType").size(), 1);
    }

    void accessLayerThatCannotStartEndsTheProgram() {
        const QList<ScriptedWriter::Device> none;
        // aspi 1 makes initAspi fail: one message is shown, endProgram is called once, and no
        // device is selected.
        build(&none, 1);
        QCOMPARE(messageTexts(), QStringList{"Can´t initialize ASPI ! Abort."});
        QCOMPARE(endCalls_, 1);
        QVERIFY(!writer_->log.contains("SelectDevice 0"));
    }

    // Only the first dropped name is tested, case and all; at most 100 files
    // come in, and the rest are not lost without a word.
    void dropRules() {
        buildScripted();
        // Only the first name is tested: LOUD.WAV fails on its upper-case extension, so the drop
        // is accepted but nothing is added.
        QVERIFY(drop({"/music/LOUD.WAV", "/music/b.wav"}));
        QCOMPARE(messageTexts(), QStringList{"This file is not a valid wav file"});
        QCOMPARE(test_->messages->shown.first().title, QStringLiteral("ERROR"));
        QCOMPARE(files()->count(), 0);

        // a.wav passes, so b.mp3 and notes.txt come along without a test.
        QVERIFY(drop({"/music/a.wav", "/music/b.mp3", "/music/notes.txt"}));
        QCOMPARE(rows(files()), (QStringList{"/music/a.wav", "/music/b.mp3", "/music/notes.txt"}));

        files()->clear();
        test_->messages->shown.clear();
        QStringList many;
        for (int i = 1; i <= 120; ++i)
            many << QStringLiteral("/music/%1.wav").arg(i);
        // Of the 120 names, the first 100 are added in order, and the message gives both counts.
        QVERIFY(drop(many));
        QCOMPARE(rows(files()), many.mid(0, 100));
        QCOMPARE(messageTexts(), QStringList{"At most 100 files are added at once: the first 100 "
                                             "of the 120 dropped files were added."});

        // With no URLs the enter event is not accepted, so no drop is sent.
        QVERIFY(!drop({})); // a drag without files is not taken
    }

    // The browse dialog's name goes in as it is, upper-case extension too; a
    // cancel adds nothing.
    void browseAppendsTheChosenFile() {
        buildScripted();
        // Two answers are queued: the first click adds LOUD.WAV, which a drop would refuse, and
        // the second click is cancelled.
        test_->chooser->answer(QStringLiteral("/music/LOUD.WAV"));
        test_->chooser->answer(std::nullopt);
        click("FlatBttn20");
        click("FlatBttn20");
        QCOMPARE(rows(files()), QStringList{"/music/LOUD.WAV"});
        QCOMPARE(test_->chooser->calls.first().filter, QStringLiteral("WAV Files |*.wav"));
        // The second dialog starts at the file chosen before.
        QCOMPARE(test_->chooser->calls.last().start, QStringLiteral("/music/LOUD.WAV"));
        click("Command2");
        // The write hands the browsed path to addTrack unchanged.
        QVERIFY(writer_->log.contains("AddTrack /music/LOUD.WAV"));
    }

    void keysRemoveAndMoveRows() {
        buildScripted();
        files()->addItems({"r0", "r1", "r2"});
        files()->setFocus();
        files()->setCurrentRow(0);
        // Shift+Down swaps the current row with the next one, and the selection follows the moved
        // row; Shift+Up undoes it.
        QTest::keyClick(files(), Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(rows(files()), (QStringList{"r1", "r0", "r2"}));
        QCOMPARE(files()->selectedItems().first()->text(), QStringLiteral("r0"));
        QTest::keyClick(files(), Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(rows(files()), (QStringList{"r0", "r1", "r2"}));
        QTest::keyClick(files(), Qt::Key_Up, Qt::ShiftModifier); // first row: nothing moves
        QCOMPARE(rows(files()), (QStringList{"r0", "r1", "r2"}));
        files()->setCurrentRow(2);
        QTest::keyClick(files(), Qt::Key_Down, Qt::ShiftModifier); // last row
        QCOMPARE(rows(files()), (QStringList{"r0", "r1", "r2"}));

        files()->setCurrentRow(1);
        // Delete removes the current row; the keypad period key removes it too.
        QTest::keyClick(files(), Qt::Key_Delete);
        QCOMPARE(rows(files()), (QStringList{"r0", "r2"}));
        files()->setCurrentRow(0);
        QTest::keyClick(files(), Qt::Key_Period, Qt::KeypadModifier);
        QCOMPARE(rows(files()), QStringList{"r2"});
    }

    void emptyListStopsAtTheMessage() {
        buildScripted();
        // With an empty list the write stops at the message before any call to the writer, not
        // even ResetWriter.
        writer_->log.clear();
        click("Command2");
        QCOMPARE(messageTexts(), QStringList{"Please drag´n´drop some 44Khz/16bit/stereo wave "
                                             "files into the listbox"});
        QCOMPARE(test_->messages->shown.first().icon, MessageIcon::Error);
        QVERIFY(writer_->log.isEmpty());
    }

    // A refused file: its message, its row selected, the writer set up
    // afresh, nothing written.
    void refusedFileStopsTheWrite() {
        buildScripted({{"Burner", 2}, {"Image", 1}});
        files()->addItems({"/music/a.wav", "/music/bad.wav", "/music/c.wav"});
        writer_->refused = QStringList{"/music/bad.wav"};
        writer_->log.clear();
        click("Command2");
        // The panel's own line comes first, then the writer's errorText on the next line; the
        // refused row becomes current.
        QCOMPARE(messageTexts(),
                 QStringList{"/music/bad.wav is not a valit wave file ( 44khz,16bit,stereo )\n"
                             "\"/music/bad.wav\" is sampled at 48000 Hz."});
        QCOMPARE(files()->currentRow(), 1);
        // The writer is reset and the tracks are added in order until the first refusal, so c.wav
        // is never reached. Then the writer is reset and started again, and the device search that
        // follows rebuilds List5 and chooses Burner again.
        QCOMPARE(writer_->log.mid(0, 5),
                 (QStringList{"ResetWriter", "AddTrack /music/a.wav", "AddTrack /music/bad.wav",
                              "ResetWriter", "InitAspi"}));
        QVERIFY(!writer_->log.contains("WriteTracks"));
        QCOMPARE(rows(control<QListWidget>("List5")), (QStringList{"Burner", "Image"}));
        QCOMPARE(control<QLineEdit>("Text18")->text(), QStringLiteral("Burner"));
    }

    // The status frame follows the events; the end is reported and the
    // button comes back.
    void statusFollowsTheWrite() {
        buildScripted();
        for (int i = 1; i <= 5; ++i)
            files()->addItem(QStringLiteral("/music/%1.wav").arg(i));
        control<QLabel>("Label49")->setText("True"); // left from an earlier write
        // Starting a write resets Label49 to "-" and turns the write button off until the end.
        click("Command2");
        QVERIFY(!control<QWidget>("Command2")->isEnabled());
        QCOMPARE(control<QLabel>("Label49")->text(), QStringLiteral("-"));
        // The signals are emitted directly, and the labels change before the next line runs: track
        // 2 of the 5 rows, and 40 percent.
        emit writer_->trackStarted(2);
        emit writer_->trackPercent(40);
        QCOMPARE(control<QLabel>("Label55")->text(), QStringLiteral("2 of 5"));
        QCOMPARE(control<QLabel>("Label54")->text(), QStringLiteral("40%"));
        // Fixating sets Label49 to True.
        emit writer_->fixating();
        QCOMPARE(control<QLabel>("Label49")->text(), QStringLiteral("True"));
        // A completion without error reports success and enables the button again; the track label
        // keeps its last value.
        emit writer_->writeCompleted(false, QString());
        QCOMPARE(messageTexts(), QStringList{"Writing completed"});
        QVERIFY(control<QWidget>("Command2")->isEnabled());
        QCOMPARE(control<QLabel>("Label55")->text(), QStringLiteral("2 of 5")); // kept
    }

    // The pending message: the default, or what the writer said last.
    void failedWriteShowsThePendingMessage() {
        buildScripted();
        files()->addItem("/music/a.wav");
        click("Command2");
        // Four writes all fail with code 3. Without any word from the writer the panel shows its
        // default; notReady with no text gives the not-ready line; notReady with a text adds that
        // text on a new line; errorDetail replaces the message outright.
        emit writer_->writeFailed(3);
        click("Command2");
        emit writer_->notReady(QString());
        emit writer_->writeFailed(3);
        click("Command2");
        emit writer_->notReady("There is no disc in Burner.");
        emit writer_->writeFailed(3);
        click("Command2");
        emit writer_->errorDetail(3, "The write failed.");
        emit writer_->writeFailed(3);
        QCOMPARE(messageTexts(), (QStringList{"can´t handle CDwriter or unuseable media.",
                                              "CD writer open or not ready.",
                                              "CD writer open or not ready.\nThere is no disc in "
                                              "Burner.",
                                              "The write failed."}));
        QVERIFY(control<QWidget>("Command2")->isEnabled());

        test_->messages->shown.clear();
        // writeTracks now returns 1, so the write fails at once with its own message and the
        // button comes back.
        writer_->writeResult = 1;
        click("Command2");
        QCOMPARE(messageTexts(), QStringList{"ERROR - Can´t write audio track(s) !"});
        QVERIFY(control<QWidget>("Command2")->isEnabled());
    }

    // Showing the panel again applies the start options, and the boxes show
    // them: the write runs in test mode, and the panel says so.
    void startOptionsComeBackWithThePanel() {
        buildScripted();
        // Each click reaches the writer at once: Check2 turns test mode off, Check1 turns close
        // disc on, and Option3 sets speed 4.
        click("Check2");
        click("Check1");
        click("Option3");
        QCOMPARE(writer_->log.mid(writer_->log.size() - 3),
                 (QStringList{"TestMode 0", "CloseDisc 1", "WriteSpeed 4"}));
        // Leaving for Welcome and coming back sends the start options again and resets the boxes,
        // which undoes the clicks above.
        test_->window->itemClick("Welcome             ");
        test_->window->itemClick(Recorder);
        QCOMPARE(writer_->log.mid(writer_->log.size() - 4),
                 (QStringList{"AutoEject 1", "CloseDisc 0", "TestMode 1", "WriteSpeed 2"}));
        QVERIFY(control<QCheckBox>("Check2")->isChecked());
        QVERIFY(!control<QCheckBox>("Check1")->isChecked());
        QVERIFY(control<QCheckBox>("Check3")->isChecked());
        QVERIFY(control<QRadioButton>("Option2")->isChecked());
    }

    // With the real writer: the machine's recorders, then the image
    // recorder, which is chosen here; a WAV it refuses gets the panel's
    // message, and two good ones become a disc image.
    void realWriterWritesADiscImage() {
        build(nullptr);
        // The real writer lists its drives in the background, so QTRY waits until the image
        // recorder is chosen; its tooltip says that some options have no effect on an image.
        QTRY_COMPARE(control<QLineEdit>("Text18")->text(),
                     QStringLiteral("Disc image recorder (CUE/BIN)"));
        QVERIFY(control<QLineEdit>("Text18")->toolTip().contains("no effect on an image"));
        QCOMPARE(control<QLineEdit>("Text17")->text(), QStringLiteral("1"));

        const QString bad = dir_.filePath("notes.wav");
        // An empty file with a .wav name, which the real writer refuses with the libsndfile
        // reason.
        QFile(bad).open(QIODevice::WriteOnly);
        const QString first = dir_.filePath("first.wav");
        const QString second = dir_.filePath("second.wav");
        // 44100 + 3 frames is just over one second. 588 frames fill one 2352-byte CD sector, so
        // 588 * 7 + 5 is seven sectors and five frames.
        const QByteArray firstSamples = writeCdWav(first, 44100 + 3, 1);
        const QByteArray secondSamples = writeCdWav(second, 588 * 7 + 5, 2);
        files()->addItems({first, bad});
        click("Command2");
        QCOMPARE(messageTexts().size(), 1);
        QVERIFY2(messageTexts().first().startsWith(
                     bad + " is not a valit wave file ( 44khz,16bit,stereo )\n\"" + bad +
                     "\" cannot be an audio CD track: it is not a sound file libsndfile can read"),
                 qPrintable(messageTexts().first()));

        test_->messages->shown.clear();
        // takeItem hands the item over, so it is deleted here once it has left the list.
        delete files()->takeItem(1);
        files()->addItem(second);
        // Test mode is on from the start options, so the write completes without creating the disc
        // image folder.
        click("Command2"); // test mode, as at the start
        QTRY_COMPARE(messageTexts(), QStringList{"Test write completed: nothing was written"});
        QVERIFY(!QDir(discImageFolder()).exists());

        test_->messages->shown.clear();
        // Check2 turns test mode off, so this write produces an image; QTRY waits for its
        // completion message.
        click("Check2");
        click("Command2");
        QTRY_COMPARE(test_->messages->shown.size(), 1);
        const QString text = messageTexts().first();
        QVERIFY2(text.startsWith("Writing completed\nDisc image: "), qPrintable(text));
        // The text after the first ": " is the cue path; chopped(4) drops its four-character
        // extension to name the bin file beside it.
        const QString cue = text.section(": ", 1);
        QCOMPARE(control<QLabel>("Label55")->text(), QStringLiteral("2 of 2"));
        QCOMPARE(control<QLabel>("Label54")->text(), QStringLiteral("100%"));
        QCOMPARE(control<QLabel>("Label49")->text(), QStringLiteral("True"));
        // Both tracks are shorter than four seconds: each is padded to 300 sectors.
        const qsizetype trackBytes = 300 * 2352;
        // 300 sectors of 588 frames is 176400 frames, four seconds at 44100 frames per second, so
        // each track's samples are padded with zeros to 705600 bytes, and the two tracks follow
        // each other in the bin.
        QCOMPARE(readBytes(cue.chopped(4) + ".bin"),
                 firstSamples.leftJustified(trackBytes, '\0') +
                     secondSamples.leftJustified(trackBytes, '\0'));
    }
};

QTEST_MAIN(CdRecorderPanelTest)
#include "CdRecorderPanelTest.moc"
