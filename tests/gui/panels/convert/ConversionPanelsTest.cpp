/*
 * Drives the MP3 decode and encode panels of the main window through the same cases, picking one
 * per data row by a "panel" column of "Dec" or "en". Scripted cases install ScriptedDecoder and
 * ScriptedEncoder, which record every setFiles and start call into the shared Script and return
 * its total. The test then emits progress and failure signals itself and checks the bar and the
 * recorded messages. Real cases build the window with its default services and run them on sox and
 * lame fixtures made once in initTestCase. They then wait for the completion or error message and
 * check what is left in a fresh output folder. init makes a new window, folder and Script for each
 * case, and cleanup drops the window.
 */
#include "gui/app/Controls.h"
#include "support/Mp3Fixtures.h"
#include "support/TestWindow.h"
#include "support/Tools.h"

#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>
#include <sys/stat.h>
#include <tuple>

namespace {

// Either panel's controls, dialogs and completion message, so that every case
// runs on both.
struct Panel {
    // Object names of the source box, its browse button and the file-dialog filter that browse
    // must pass, then the same three for the target.
    QString sourceBox, sourceBrowse, sourceFilter;
    QString targetBox, targetBrowse, targetFilter;
    // Object names of the Convert button and of the panel's FloatProgressBar.
    QString convertButton, bar;
    // Title and text that the completion message must carry exactly.
    QString doneTitle, doneText;
};

// Any name other than "Dec" selects the encode panel, which is why the data rows use "en" for it.
Panel panelNamed(const QString& name) {
    if (name == "Dec")
        return {"Text13",           "FlatBttn11",
                "MP3 Files |*.mp3", "Text14",
                "FlatBttn12",       "WAV Files |*.wav",
                "FlatBttn10",       "ProgressBar1",
                "Decode Completed", "MP3 decoding successfully completed"};
    return {"Text19",           "FlatBttn22",
            "WAV Files |*.wav", "Text20",
            "FlatBttn21",       "MP3 Files |*.mp3",
            "FlatBttn23",       "ProgressBar4",
            "Encode Completed", "MP3 Ecnoding successfully completed"};
}

// What the panel asked of a scripted component.
struct Script {
    // One entry per setFiles call, in call order, so a repeated Convert shows up as a repeated
    // pair.
    QList<QStringList> files; // each setFiles call: source, target
    int starts = 0;
    // Returned as progressTotal by the decoder and as frameCount by the encoder; the bar shows
    // position / total * 100, so 500 of 1000 reads 50.
    int total = 100;
};

// Decoder whose calls only record into the Script it refers to; nothing is decoded, and progress
// or failure comes only from signals the test emits itself.
class ScriptedDecoder : public Mp3Play {
  public:
    explicit ScriptedDecoder(Script& script) : script_(script) {}
    void setFiles(const QString& source, const QString& target) override {
        script_.files << QStringList{source, target};
    }
    void startDecoding() override { ++script_.starts; }
    int progressTotal() const override { return script_.total; }
    // Empty, so the scripted completion text is compared with doneText alone, with nothing
    // appended.
    QString completionNote() const override { return {}; }

  private:
    // A reference to the test's member Script, which outlives every window built from it.
    Script& script_;
};

class ScriptedEncoder : public Mp3Enc {
  public:
    explicit ScriptedEncoder(Script& script) : script_(script) {}
    void setFiles(const QString& source, const QString& target) override {
        script_.files << QStringList{source, target};
    }
    void startEncoding() override { ++script_.starts; }
    int frameCount() const override { return script_.total; }

  private:
    Script& script_;
};

// Everything in the folder, hidden and system entries included but not . and .., so a leftover
// partial or temporary file would fail the comparison.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

} // namespace

class ConversionPanelsTest : public QObject {
    Q_OBJECT
  private slots:
    // Fixtures are made once for all cases: a two-second 1 kHz stereo 16-bit tone at 44100 Hz,
    // then its 128 kbit/s MP3.
    void initTestCase() {
        QVERIFY(fixtures.isValid());
        tone = fixtures.filePath("tone.wav");
        runToolOrThrow("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "2",
                               "sine", "1000"});
        toneMp3 = fixtures.filePath("tone.mp3");
        runToolOrThrow("lame", {"--quiet", "-b", "128", tone, toneMp3});
        // Ten minutes, for the conversion that the window's closing stops.
        longWav = fixtures.filePath("long.wav");
        runToolOrThrow("sox", {"-n", "-r", "44100", "-c", "2", "-b", "16", longWav, "synth", "600",
                               "pinknoise"});
        // piece.mp3 is encoded with -t, leaving out the LAME info tag, so 300 copies of its bytes
        // join into one long MP3 stream for the closing test.
        const QString piece = fixtures.filePath("piece.mp3");
        runToolOrThrow("lame", {"--quiet", "-t", "-b", "128", tone, piece});
        longMp3 = Mp3Fixtures(fixtures.path()).file("long.mp3", fileBytes(piece).repeated(300));
    }

    // A fresh output folder, window and empty Script for each case; the previous window was
    // destroyed in cleanup.
    void init() {
        out = std::make_unique<QTemporaryDir>();
        QVERIFY(out->isValid());
        t = std::make_unique<TestWindow>();
        script = {};
    }
    void cleanup() { t.reset(); }

    void theBarFollowsTheReportsUpToTheCompletionMessage_data() { panels(); }
    // Each step emits one report and then checks the bar and the message count, so the order of
    // the steps matters: a report after a completion must move the bar from 0 again.
    void theBarFollowsTheReportsUpToTheCompletionMessage() {
        const Panel panel = buildScripted();
        script.total = 1000;
        // position, bar afterwards, messages shown so far
        const QList<std::tuple<int, float, int>> steps{
            {500, 50.0f, 0}, {980, 98.0f, 0}, // exactly 98 is not yet complete
            {981, 0.0f, 1},                   // above 98: reset and the message
            {300, 30.0f, 1},                  // a further report moves the bar again
            {1000, 0.0f, 2},                  // and completes again
        };
        for (const auto& [position, bar, messages] : steps) {
            report(position);
            QCOMPARE(progressBar(panel)->floatValue(), bar);
            QCOMPARE(t->messages->shown.size(), messages);
        }
        for (const RecordingMessages::Message& message : t->messages->shown) {
            QCOMPARE(message.title, panel.doneTitle);
            QCOMPARE(message.text, panel.doneText);
            QCOMPARE(message.icon, MessageIcon::Information);
        }
        // With total 3, a report of 2 gives 66.666…, compared as the float of 2.0 / 3 * 100, so
        // the bar keeps the fraction rather than rounding to 67.
        script.total = 3;
        report(2);
        QCOMPARE(progressBar(panel)->floatValue(), static_cast<float>(2.0 / 3 * 100));
    }

    void convertPassesTheBoxesAsTheyAre_data() {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        for (const char* panel : {"Dec", "en"}) {
            QTest::addRow("%s: empty boxes", panel) << panel << ""
                                                    << "";
            QTest::addRow("%s: typed paths", panel) << panel << " /no/such file.x"
                                                    << "relative/out put.y";
        }
    }
    // The boxes reach setFiles untouched: no trimming of the leading space, no check that the file
    // exists, and relative paths kept as typed.
    void convertPassesTheBoxesAsTheyAre() {
        QFETCH(QString, source);
        QFETCH(QString, target);
        const Panel panel = buildScripted();
        t->control<QLineEdit>(panel.sourceBox)->setText(source);
        t->control<QLineEdit>(panel.targetBox)->setText(target);
        // The 37 must survive both clicks, because starting a conversion does not reset the bar.
        progressBar(panel)->setFloatValue(37);

        button(panel.convertButton)->click();
        button(panel.convertButton)->click(); // again while it runs: passed and started anew

        QCOMPARE(script.files, (QList<QStringList>{{source, target}, {source, target}}));
        QCOMPARE(script.starts, 2);
        QVERIFY(button(panel.convertButton)->isEnabled());
        QCOMPARE(progressBar(panel)->floatValue(), 37.0f);
        QVERIFY(t->messages->shown.isEmpty());
    }

    void browseButtonsPutTheDialogsFileNameInTheBoxes_data() { panels(); }
    // Each browse click opens the chooser once; an answered name goes into that panel's box, and a
    // cancel leaves the box alone.
    void browseButtonsPutTheDialogsFileNameInTheBoxes() {
        const Panel panel = buildScripted();
        QLineEdit* sourceBox = t->control<QLineEdit>(panel.sourceBox);
        QLineEdit* targetBox = t->control<QLineEdit>(panel.targetBox);
        targetBox->setText("typed");

        // answer scripts the result of the next dialog; std::nullopt plays a cancelled one.
        t->chooser->answer(std::nullopt);
        button(panel.targetBrowse)->click();
        QCOMPARE(targetBox->text(), "typed"); // a cancel changes nothing
        t->chooser->answer("/music/a file");
        button(panel.sourceBrowse)->click();
        t->chooser->answer(std::nullopt);
        sourceBox->setText("typed");
        button(panel.sourceBrowse)->click();
        QCOMPARE(sourceBox->text(), "typed"); // a cancel changes nothing

        // Three dialogs in all: the target's Save, then two source Opens; only the first two are
        // checked for kind and filter.
        QCOMPARE(t->chooser->calls.size(), 3);
        QCOMPARE(t->chooser->calls[0].kind, FileDialogKind::Save);
        QCOMPARE(t->chooser->calls[0].filter, panel.targetFilter);
        QCOMPARE(t->chooser->calls[1].kind, FileDialogKind::Open);
        QCOMPARE(t->chooser->calls[1].filter, panel.sourceFilter);
        // Browsing alone never reaches setFiles.
        QVERIFY(script.files.isEmpty());
    }

    void failureShowsTheReasonAndResetsTheBar_data() { panels(); }
    void failureShowsTheReasonAndResetsTheBar() {
        const Panel panel = buildScripted();
        // After a partial report of 60, the failure's reason is shown word for word with an Error
        // icon.
        report(60);
        fail("\"/m/a\" is not an MP3 file.");
        QCOMPARE(progressBar(panel)->floatValue(), 0.0f);
        QCOMPARE(t->messages->shown.size(), 1);
        QCOMPARE(t->messages->shown[0].title, "ERROR");
        QCOMPARE(t->messages->shown[0].text, "\"/m/a\" is not an MP3 file.");
        QCOMPARE(t->messages->shown[0].icon, MessageIcon::Error);
    }

    void realConversionEndsWithOneCompletionMessage_data() { panels(); }
    // Runs the window's own decoder or encoder on the tone fixture, writing into the per-case
    // output folder.
    void realConversionEndsWithOneCompletionMessage() {
        QFETCH(QString, panel);
        const Panel names = panelNamed(panel);
        t->build();
        const QString target = out->filePath(panel == "Dec" ? "tone.wav" : "tone.mp3");
        start(names, panel == "Dec" ? toneMp3 : tone, target);

        // Up to a minute for the first message, then 200 ms more so that a second completion
        // message would be caught.
        QTRY_COMPARE_WITH_TIMEOUT(t->messages->shown.size(), 1, 60000);
        QTest::qWait(200);
        QCOMPARE(t->messages->shown.size(), 1);
        QCOMPARE(t->messages->shown[0].title, names.doneTitle);
        QCOMPARE(t->messages->shown[0].text, names.doneText);
        QCOMPARE(progressBar(names)->floatValue(), 0.0f);
        // The target is the only entry in the output folder, so no temporary file is left beside
        // it.
        QCOMPARE(entries(out->path()), QStringList{QFileInfo(target).fileName()});
        // Twelve bytes cover a WAV header's "RIFF" at offset 0 and "WAVE" at offset 8, which is
        // what endsWith checks.
        const QByteArray head = fileBytes(target).first(12);
        QVERIFY(panel == "Dec" ? head.startsWith("RIFF") && head.endsWith("WAVE")
                               : head.startsWith("\xFF\xFB")); // an MPEG-1 Layer III frame
    }

    // A cut end is no failure: the WAV file holds what decodes, and the
    // completion message says how much that is.
    void damagedEndIsNamedInTheCompletionMessage() {
        // The expected length comes from mpg123's decode of the same file with its last 300 bytes
        // cut: (size − 44-byte header) / (44100 × 4 bytes per second of 16-bit stereo).
        t->build();
        const QByteArray whole = fileBytes(toneMp3);
        const QString cut = Mp3Fixtures(fixtures.path()).file("cut.mp3", whole.chopped(300));
        const QString reference = fixtures.filePath("cut-mpg123.wav");
        runToolOrThrow("mpg123", {"-q", "-w", reference, cut});
        constexpr qint64 WavHeader = 44;
        constexpr double BytesPerSecond = 44100 * 4;
        const double seconds = (fileBytes(reference).size() - WavHeader) / BytesPerSecond;
        const Panel names = panelNamed("Dec");
        start(names, cut, out->filePath("cut.wav"));

        QTRY_COMPARE_WITH_TIMEOUT(t->messages->shown.size(), 1, 60000);
        QCOMPARE(t->messages->shown[0].title, names.doneTitle);
        // The seconds are rounded to one decimal; for example 1.96 s gives std::round(19.6) = 20,
        // and 20 / 10 = 2.0.
        QCOMPARE(t->messages->shown[0].text,
                 names.doneText +
                     QStringLiteral("\nThe end of the file is damaged; %1 seconds were converted.")
                         .arg(std::round(seconds * 10) / 10));
    }

    void realFailureShowsTheReason_data() { panels(); }
    // A missing source: the message starts with the quoted path, the bar set to 40 drops to 0, and
    // no target file is created.
    void realFailureShowsTheReason() {
        QFETCH(QString, panel);
        const Panel names = panelNamed(panel);
        t->build();
        progressBar(names)->setFloatValue(40);
        start(names, out->filePath("missing"), out->filePath("target"));

        QTRY_COMPARE_WITH_TIMEOUT(t->messages->shown.size(), 1, 60000);
        QCOMPARE(t->messages->shown[0].title, "ERROR");
        QVERIFY(t->messages->shown[0].text.startsWith(
            QStringLiteral("Cannot read \"%1\"").arg(out->filePath("missing"))));
        QCOMPARE(progressBar(names)->floatValue(), 0.0f);
        QCOMPARE(entries(out->path()), QStringList());
    }

    // A pipe would block the worker in its open for ever, and the next
    // Convert click or closing the window would wait for it.
    void namedPipeSourceIsRefusedAndNothingWaitsForIt_data() { panels(); }
    void namedPipeSourceIsRefusedAndNothingWaitsForIt() {
        QFETCH(QString, panel);
        const Panel names = panelNamed(panel);
        const QString pipe = out->filePath("pipe");
        // mkfifo makes a FIFO in the output folder; the panel must refuse it as a source rather
        // than open it.
        QVERIFY(mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        t->build();
        start(names, pipe, out->filePath("target"));
        // A second click while the first run is going; only one message may arrive, and every
        // message shown must name the pipe.
        button(names.convertButton)->click(); // the first run's report is dropped

        QTRY_COMPARE_WITH_TIMEOUT(t->messages->shown.size(), 1, 60000);
        for (const RecordingMessages::Message& message : t->messages->shown)
            QCOMPARE(
                message.text,
                QStringLiteral("Cannot read \"%1\": it is a named pipe, not a file.").arg(pipe));
        // Closing and destroying the window must return without waiting on the pipe, and
        // afterwards only the pipe is left in the folder.
        t->window->close();
        t->window.reset();
        QCOMPARE(entries(out->path()), QStringList{"pipe"});
    }

    void closingTheWindowStopsTheConversion_data() { panels(); }
    void closingTheWindowStopsTheConversion() {
        QFETCH(QString, panel);
        const Panel names = panelNamed(panel);
        // The spy is attached to the default service before build, and waiting for one progress
        // report proves that the long conversion is running before the close.
        QSignalSpy reports = panel == "Dec"
                                 ? QSignalSpy(t->services.decoder.get(), &Mp3Play::decodeProgress)
                                 : QSignalSpy(t->services.encoder.get(), &Mp3Enc::encodeProgress);
        t->build();
        start(names, panel == "Dec" ? longMp3 : longWav, out->filePath("target"));
        QVERIFY(reports.wait(60000));

        t->window->close();
        // Lets queued signals from the stopped run arrive, so that a late completion or error
        // message would show up here.
        QCoreApplication::processEvents();
        QVERIFY(t->messages->shown.isEmpty()); // the stopped run reports nothing
        t->window.reset();
        // Once the window is destroyed, no partial target remains.
        QCOMPARE(entries(out->path()), QStringList());
    }

  private:
    // Adds the "panel" column with one row per panel, which both the case and buildScripted read
    // with QFETCH.
    static void panels() {
        QTest::addColumn<QString>("panel");
        QTest::newRow("Dec") << "Dec";
        QTest::newRow("en") << "en";
    }

    // The window with scripted components; the names of the panel under test.
    Panel buildScripted() {
        // Must run inside a data-driven case because it fetches "panel". Both scripted components
        // are installed whichever panel is tested, and the raw pointers stay valid while t owns
        // them.
        QFETCH(QString, panel);
        // Chooses which scripted component report and fail emit on.
        decoding = panel == "Dec";
        auto decoder = std::make_unique<ScriptedDecoder>(script);
        auto encoder = std::make_unique<ScriptedEncoder>(script);
        scriptedDecoder = decoder.get();
        scriptedEncoder = encoder.get();
        t->services.decoder = std::move(decoder);
        t->services.encoder = std::move(encoder);
        t->build();
        return panelNamed(panel);
    }
    void report(int position) {
        if (decoding)
            emit scriptedDecoder->decodeProgress(position);
        else
            emit scriptedEncoder->encodeProgress(position);
    }
    void fail(const QString& reason) {
        if (decoding)
            emit scriptedDecoder->failed(reason);
        else
            emit scriptedEncoder->failed(reason);
    }

    // Fills both boxes and clicks Convert once.
    void start(const Panel& panel, const QString& source, const QString& target) {
        t->control<QLineEdit>(panel.sourceBox)->setText(source);
        t->control<QLineEdit>(panel.targetBox)->setText(target);
        button(panel.convertButton)->click();
    }
    FlatButton* button(const QString& name) { return t->control<FlatButton>(name); }
    FloatProgressBar* progressBar(const Panel& panel) {
        return t->control<FloatProgressBar>(panel.bar);
    }

    // Shared by every case for the whole run, while out and t are remade in each init.
    QTemporaryDir fixtures;
    QString tone, toneMp3, longWav, longMp3;
    std::unique_ptr<QTemporaryDir> out;
    std::unique_ptr<TestWindow> t;
    Script script;
    bool decoding = true;
    ScriptedDecoder* scriptedDecoder = nullptr;
    ScriptedEncoder* scriptedEncoder = nullptr;
};

QTEST_MAIN(ConversionPanelsTest)
#include "ConversionPanelsTest.moc"
