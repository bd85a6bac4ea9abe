// Every named control of the window at rest: its kind, start text and state.
#include "gui/app/Controls.h"

#include "core/tags/Genres.h"
#include "support/TestWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

namespace {

// Start states a control may have beyond its text; a control has none unless listed.
enum State : unsigned {
    // Flags combine with |, so one unsigned holds several states; e.g. Disabled | Blue is 1 | 128
    // = 129, and controlAtRest tests each bit against the widget on its own.
    Disabled = 1,
    Hidden = 2,
    ReadOnly = 4,
    Checked = 8,
    // Checked through maxLength, only on line edits; any line edit without this flag must keep
    // 32767.
    Max30 = 16,     // accepts at most 30 characters
    // Checked as a non-null icon on buttons and a non-null pixmap on labels; on other kinds the
    // flag is not looked at.
    Picture = 32,   // shows a picture
    // Satisfied only when the combo's items equal Genres::boxNames() in order and number exactly
    // 79.
    GenreList = 64, // lists the 79 genre names
    // Compared as the exact colour 0,0,255 in the role that isBlue picks.
    Blue = 128,     // blue text
};

// Marker meaning "some text": controlAtRest checks for it by equality first, and then only demands
// text that is not blank after trimming.
const QString anyText = QStringLiteral("\x01any");

// Reads the text a person would see for the kinds that have one; a group box gives its title and a
// combo its current text. Lists, trees and progress bars fall through to an empty string, so their
// rows expect empty text.
QString textOf(QWidget* w) {
    if (auto* x = qobject_cast<QLabel*>(w))
        return x->text();
    if (auto* x = qobject_cast<QLineEdit*>(w))
        return x->text();
    if (auto* x = qobject_cast<QComboBox*>(w))
        return x->currentText();
    if (auto* x = qobject_cast<QAbstractButton*>(w))
        return x->text();
    if (auto* x = qobject_cast<QGroupBox*>(w))
        return x->title();
    return {};
}

// Buttons draw their caption in ButtonText and other widgets in WindowText, so the role is picked
// by kind before comparing with pure blue; any other shade counts as not blue.
bool isBlue(QWidget* w) {
    const QPalette::ColorRole role =
        qobject_cast<QAbstractButton*>(w) ? QPalette::ButtonText : QPalette::WindowText;
    return w->palette().color(role) == QColor(0, 0, 255);
}

} // namespace

// Every slot checks the same window, built once in initTestCase from the member TestWindow; the
// data slot lists one row per named control, grouped by panel, and controlAtRest compares kind,
// text and state flags for each.
class ControlsTest : public QObject {
    Q_OBJECT
  private slots:
    // Each row is named after its control, so a failure report shows which control differs; state
    // defaults to 0, meaning enabled, shown, writable, unchecked, no picture, no genres and not
    // blue.
    void controlAtRest_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<unsigned>("state");
        const auto row = [](const char* name, const char* kind, const QString& text,
                            unsigned state = 0) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind) << text
                                << state;
        };
        // Texts go through fromUtf8 so they compare as QString with what each widget returns.
        const auto s = [](const char* text) { return QString::fromUtf8(text); };

        // Window frame
        row("Titlebar", "PictureBox", {}, Picture);
        row("Label1", "QLabel", s("Welcome"));
        row("StatusBar1", "QStatusBar", {});
        // Welcome
        row("Image1", "QLabel", {}, Picture);
        // Texts checked only for being present use anyText rather than an exact string.
        row("Label2", "QLabel", anyText);
        row("Label3", "QLabel",
            s("functions associated with MP3s.  Like:  Tag Editing,  Playlist creation/editing, "
              "MP3 encoding/decoding, CD ripping & writing, MP3 downloading, and more.  Quelta Pro "
              "has a simple easy to understand interface that even the most novice user can "
              "handle.  Along with Quelta Pro's along-the-way instructions it is a breeze to use "
              "and understand but, it also has to power required by seasoned MP3ers."));
        row("Label4", "QLabel", anyText, Blue);
        // About
        row("Image5", "QLabel", {}, Picture);
        row("Label23", "QLabel", s("Quelta"));
        row("Label24", "QLabel", s("Pro"));
        row("Label25", "QLabel", s("Version 1.0b"));
        row("Label26", "QLabel", anyText);
        row("Label27", "QLabel", anyText);
        row("Label28", "QLabel", s("Special Thanks to:"));
        row("Label45", "QLabel", anyText);
        row("Label29", "QLabel", anyText, Blue);
        // MP3File
        row("Image2", "QLabel", {}, Picture);
        row("Label5", "QLabel",
            s("In this stage you must choose a MP3 File to open for tag editing.  Just click the "
              "folder icon below to "));
        row("Label7", "QLabel",
            s("browse for the MP3 file or just enter the path in the textbox below if you know "
              "it.  After you find the MP3 file you were looking for you MUST click the \"Load "
              "MP3 File\" button.  OR you can drag and drop an MP3 file anywhere on this stage "
              "and it will load it automatically!"));
        row("Label6", "QLabel", s("Path to MP3:"));
        row("Text1", "QLineEdit", {});
        row("FlatBttn1", "FlatButton", {}, Picture);
        row("Command1", "FlatButton", s("Load MP3 File"));
        // Basic
        row("Image3", "QLabel", {}, Picture);
        row("Label8", "QLabel",
            s("With this function you will be able to alter some of the normal tags in a MP3 "
              "file."));
        row("Label9", "QLabel", s("Artist/Band Name:"));
        row("Text2", "QLineEdit", {});
        row("Label10", "QLabel", s("Album Title:"));
        row("Text3", "QLineEdit", {});
        row("Label11", "QLabel", s("Song Title:"));
        row("Text4", "QLineEdit", {});
        row("Label12", "QLabel", s("Release Year:"));
        row("Text5", "QLineEdit", {});
        row("Label30", "QLabel", s("Genre:"));
        row("Combo1", "QComboBox", {}, GenreList);
        row("Label13", "QLabel", s("Comments:"));
        row("Text6", "QLineEdit", {}, Max30);
        // Save is one of only two controls that start disabled, and it must still draw its caption
        // in blue.
        row("Save", "FlatButton", s("Save Changes"), Disabled | Blue);
        // Advanced
        row("Image4", "QLabel", {}, Picture);
        row("Label14", "QLabel",
            s("This section is used to view specific information about the MP3 File you have "
              "selected but, "));
        row("Label15", "QLabel",
            s("viewing is all you can do since all of these settings are READ-ONLY."));
        row("Label16", "QLabel", s("Copyrighted:"));
        row("Label17", "QLabel", s("BitRate:"));
        row("Label18", "QLabel", s("Error Protected:"));
        row("Label19", "QLabel", s("Layer:"));
        row("Label20", "QLabel", s("Sample Frequency:"));
        row("Label21", "QLabel", s("Stereo:"));
        row("Label22", "QLabel", s("Original:"));
        // Multi
        row("Image6", "QLabel", {}, Picture);
        row("Label31", "QLabel",
            s("With this dialog you can edit multiple MP3 files at a time.  Just select a file "
              "using the browse command and it will be added to the"));
        row("Label32", "QLabel",
            s(" list, then you can browse again and add another one.  All you have to do is "
              "click on the filename in the list."));
        row("List1", "QListWidget", {});
        row("FlatBttn3", "FlatButton", s("Retrieve MP3 File"));
        row("FlatBttn2", "FlatButton", s("Save Changes"));
        row("Label33", "QLabel", s("Artist:"));
        row("Text7", "QLineEdit", {});
        row("Label34", "QLabel", s("Album:"));
        row("Text8", "QLineEdit", {});
        row("Label36", "QLabel", s("Song Title:"));
        row("Text9", "QLineEdit", {});
        row("Label35", "QLabel", s("Release Year:"));
        row("Text10", "QLineEdit", {});
        row("Label37", "QLabel", s("Comments:"));
        row("Text11", "QLineEdit", {});
        row("Label38", "QLabel", s("Genre:"));
        row("Combo2", "QComboBox", {}, GenreList);
        // export
        row("Image7", "QLabel", {}, Picture);
        row("Label39", "QLabel",
            s("You can use this function to export the tags of a MP3 file you select to an "
              "external text file"));
        row("Label40", "QLabel",
            s(" (*.txt).  Just click the browse icon below to browse for the MP3 file or just "
              "enter the path in the textbox below if you know it.  After you find the MP3 file "
              "you were looking for you click the \"Export Tags\" button to save the tags as a "
              "text file."));
        row("Text12", "QLineEdit", {});
        row("FlatBttn5", "FlatButton", {}, Picture);
        row("FlatBttn6", "FlatButton", s("Export MP3 Tags to Text File"));
        // Only this view and the dl bar carry Hidden, so every other control must report
        // isHidden() false.
        row("ListView2", "ListView", {}, Hidden);
        // Play
        row("Image16", "QLabel", {}, Picture);
        row("Label41", "QLabel",
            s("You can use this function to create your own playlists for MP3 players that "
              "support WinAmp compatible playlists or edit existing ones."));
        row("ListView1", "ListView", {});
        row("FlatBttn7", "FlatButton", s("Add File"));
        row("FlatBttn4", "FlatButton", s("Clear File"));
        row("FlatBttn9", "FlatButton", s("Open"));
        row("FlatBttn8", "FlatButton", s("Save"));
        // Dec
        row("Image18", "QLabel", {}, Picture);
        row("Label42", "QLabel",
            s("You can use this function to convert your favorite MP3 files to wav files so you "
              "may burn them onto a CD or really do whatever you want with a wav."));
        row("Label43", "QLabel", s("MP3 File:"));
        row("Text13", "QLineEdit", {});
        row("FlatBttn11", "FlatButton", {}, Picture);
        row("Label44", "QLabel", s("WAV File:"));
        row("Text14", "QLineEdit", {});
        row("FlatBttn12", "FlatButton", {}, Picture);
        row("FlatBttn10", "FlatButton", s("Convert MP3 file to a WAV file"));
        row("ProgressBar1", "FloatProgressBar", {});
        // en
        row("Image26", "QLabel", {}, Picture);
        row("Label61", "QLabel",
            s("You can use this function to convert your wav files to the super small high "
              "quality MP3 files with 1:12 compression rate."));
        row("Label62", "QLabel", s("WAV File:"));
        row("Text19", "QLineEdit", {});
        row("FlatBttn22", "FlatButton", {}, Picture);
        row("Label63", "QLabel", s("Save MP3 to:"));
        row("Text20", "QLineEdit", {});
        row("FlatBttn21", "FlatButton", {}, Picture);
        row("FlatBttn23", "FlatButton", s("Encode WAV to a MP3 Now"));
        row("ProgressBar4", "FloatProgressBar", {});
        // rip
        row("Label51", "QLabel", s("Audio Tracks:"));
        row("List2", "QListWidget", {});
        row("Label52", "QLabel", s("Audio Drives: "));
        row("List3", "QListWidget", {});
        // Text16 and Text18 are the only read-only boxes; every other line edit must report
        // isReadOnly() false.
        row("Text16", "QLineEdit", s("Please selct your audio CD drive from above."), ReadOnly);
        row("Text15", "QLineEdit", {});
        row("FlatBttn19", "FlatButton", {}, Picture);
        row("FlatBttn17", "FlatButton", s("Rip"));
        row("FlatBttn18", "FlatButton", s("Cancel"));
        row("Label50", "QLabel", s("Ripping Progress:"));
        row("ProgressBar3", "FloatProgressBar", {});
        // CR
        row("Label59", "QLabel", s("Drive:"));
        row("List5", "QListWidget", {}, Disabled);
        row("Label58", "QLabel",
            s("(Tip:  You may also drag & drop files in the box below for writing)"));
        row("List4", "QListWidget", {});
        row("FlatBttn20", "FlatButton", s("Browse for WAV File(s)"));
        row("Label60", "QLabel", s("Options:"));
        row("Option1", "QRadioButton", s("x 1"));
        // Option2 is the only radio button that starts checked; Check2 and Check3 are the checked
        // boxes.
        row("Option2", "QRadioButton", s("x 2"), Checked);
        row("Option3", "QRadioButton", s("x 4"));
        row("Check1", "QCheckBox", s("close disc"));
        row("Check2", "QCheckBox", s("test mode"), Checked);
        row("Check3", "QCheckBox", s("auto eject"), Checked);
        row("Text18", "QLineEdit", s("Text1"), ReadOnly);
        row("Text17", "QLineEdit", s("Text2"));
        row("ManualSet", "FlatButton", s("manual set"));
        row("Frame12", "QGroupBox", s("Status"));
        row("Label57", "QLabel", s("writing track:"));
        row("Label55", "QLabel", s("-"));
        row("Label56", "QLabel", s("percent of track:"));
        row("Label54", "QLabel", s("-"));
        row("Label53", "QLabel", s("fixating:"));
        row("Label49", "QLabel", s("-"));
        row("Command2", "FlatButton", s("WRITE TO CD"));
        // links and Ombri
        row("tree", "QTreeWidget", {});
        row("Label46", "QLabel", s("Click to retrive list of MP3 files  -->"));
        row("FlatBttn13", "FlatButton", s("Retrieve MP3 List"), Blue);
        row("Ombri1", "QTreeWidget", {});
        row("dl", "FloatProgressBar", {}, Hidden);
        row("Label47", "QLabel", {});
    }

    // Looks the control up by object name across the whole window; exactly one match is required,
    // so a missing or duplicated name fails before any other check.
    void controlAtRest() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(unsigned, state);
        QVERIFY(window);
        const QList<QWidget*> found = window->findChildren<QWidget*>(name);
        QCOMPARE(found.size(), 1);
        QWidget* w = found.first();
        // inherits accepts the kind or any subclass of it; on failure the actual class name is
        // printed.
        QVERIFY2(w->inherits(kind.toLatin1()), w->metaObject()->className());
        if (text == anyText)
            QVERIFY(!textOf(w).trimmed().isEmpty());
        else
            QCOMPARE(textOf(w), text);

        // Enabled and hidden state are checked on every control; the blocks below add checks only
        // for the kinds they cast to, so a flag on another kind is ignored there.
        QCOMPARE(!w->isEnabled(), bool(state & Disabled));
        QCOMPARE(w->isHidden(), bool(state & Hidden));
        if (auto* box = qobject_cast<QLineEdit*>(w)) {
            QCOMPARE(box->isReadOnly(), bool(state & ReadOnly));
            // 32767 is QLineEdit's default maxLength, so any box not marked Max30 must keep the
            // default; Text6 is the only one limited to 30.
            QCOMPARE(box->maxLength(), state & Max30 ? 30 : 32767);
        }
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            QCOMPARE(button->isChecked(), bool(state & Checked));
            // A picture on a button means a non-null icon, so buttons without the Picture flag
            // must have no icon at all.
            QCOMPARE(!button->icon().isNull(), bool(state & Picture));
        }
        if (auto* label = qobject_cast<QLabel*>(w))
            QCOMPARE(!label->pixmap().isNull(), bool(state & Picture));
        if (auto* box = qobject_cast<QComboBox*>(w)) {
            // Every combo must be editable, whatever its flags.
            QVERIFY(box->isEditable());
            QStringList items;
            for (int i = 0; i < box->count(); ++i)
                items << box->itemText(i);
            // Both conditions must hold together, so a genre list in the wrong order or with a
            // missing or extra name fails a GenreList row, and any other combo must not hold that
            // exact list.
            QCOMPARE(items == Genres::boxNames() && items.size() == 79, bool(state & GenreList));
        }
        // Blue is checked on every control, so only the four rows marked Blue may be drawn in pure
        // blue.
        QCOMPARE(isBlue(w), bool(state & Blue));
    }

    // The playlist view must have exactly one column, a visible header, and that column titled
    // Location.
    void playlistHasOneLocationColumn() {
        auto* list = window->findChild<ListView*>(QStringLiteral("ListView1"));
        QCOMPARE(list->model()->columnCount(), 1);
        QVERIFY(!list->isHeaderHidden());
        QCOMPARE(list->model()->headerData(0, Qt::Horizontal), QStringLiteral("Location"));
    }

    // Checks tool tips, two fixed sizes and the status frame's contents on the CD-writing panel;
    // the three speed options share one tip.
    void writerOptionsExplainThemselves() {
        for (const char* name : {"Option1", "Option2", "Option3"})
            QCOMPARE(window->findChild<QWidget*>(QString::fromLatin1(name))->toolTip(),
                     QStringLiteral("selct write speed ( if possible )"));
        const auto tip = [&](const char* name) {
            return window->findChild<QWidget*>(QString::fromLatin1(name))->toolTip();
        };
        QCOMPARE(tip("Check1"), QStringLiteral("after writing track, disc will be closed"));
        QCOMPARE(tip("Check2"), QStringLiteral("no writing"));
        QCOMPARE(tip("Check3"), QStringLiteral("eject disc after writing tracks"));
        QCOMPARE(tip("List4"), QStringLiteral("drop wave files into this list box"));
        // Sizes are compared exactly, in pixels, so any layout that stretches these two controls
        // fails.
        QCOMPARE(window->findChild<QWidget*>(QStringLiteral("Text17"))->size(), QSize(57, 33));
        QCOMPARE(window->findChild<QWidget*>(QStringLiteral("Command2"))->size(), QSize(97, 57));
        // Each status label must be a direct child of Frame12, not merely somewhere beneath it.
        for (const char* name : {"Label57", "Label55", "Label56", "Label54", "Label53", "Label49"})
            QCOMPARE(window->findChild<QWidget*>(QString::fromLatin1(name))
                         ->parentWidget()
                         ->objectName(),
                     QStringLiteral("Frame12"));
    }

    // Shows the window and waits until it is exposed before reading buddies and accessible names.
    void boxesAreNamedByTheirLabels() {
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // A label without a buddy yields an empty string, which then fails against the expected
        // box name.
        const auto buddy = [&](const char* label) {
            QWidget* b = window->findChild<QLabel*>(QString::fromLatin1(label))->buddy();
            return b ? b->objectName() : QString();
        };
        QCOMPARE(buddy("Label6"), QStringLiteral("Text1"));
        QCOMPARE(buddy("Label9"), QStringLiteral("Text2"));
        QCOMPARE(buddy("Label30"), QStringLiteral("Combo1"));
        QCOMPARE(buddy("Label38"), QStringLiteral("Combo2"));
        QCOMPARE(buddy("Label43"), QStringLiteral("Text13"));
        QCOMPARE(buddy("Label63"), QStringLiteral("Text20"));
        QCOMPARE(buddy("Label52"), QStringLiteral("List3"));
        QCOMPARE(buddy("Label59"), QStringLiteral("List5"));
        // These seven are the picture-only buttons of the data table, with empty text, so an
        // accessible name is the only name they carry.
        for (const char* name : {"FlatBttn1", "FlatBttn5", "FlatBttn11", "FlatBttn12", "FlatBttn19",
                                 "FlatBttn21", "FlatBttn22"})
            QVERIFY(!window->findChild<QWidget*>(QString::fromLatin1(name))
                         ->accessibleName()
                         .isEmpty());
    }

    // Runs before the other slots, so the window pointer is set when they start; controlAtRest
    // still guards it with QVERIFY.
    void initTestCase() { window = &t.build(); }

  private:
    // The window pointer below comes from this member's build(), so t is kept as a member that
    // lives as long as every slot.
    TestWindow t;
    Form1* window = nullptr;
};

QTEST_MAIN(ControlsTest)
#include "ControlsTest.moc"
