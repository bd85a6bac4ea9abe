/*
 * Builds the controls of each application panel at rest, one build function per panel, each
 * running a PanelBuilder over the panel it is given. The helpers in the anonymous namespace hold
 * the layouts several panels share. These are an intro split over two labels, a path row with its
 * folder button, a caption-above-box pair and the genre combo, so their coordinates stay
 * consistent. Object names such as Text1 or FlatBttn5 are how window code finds these controls by
 * name. Panels only set start texts, enabled state, visibility, fonts and colours; no signals are
 * connected here.
 */
#include "gui/app/Panels.h"

#include "core/tags/Genres.h"
#include "gui/app/PanelBuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

// Shown on both the Welcome and About panels, in each case centred and coloured blue.
const QString legalNotice = QStringLiteral(
    "Warning: Quelta Pro is protected by copyright law. Reproducing, altering or distributing "
    "it, or any part of it, without permission is unlawful.");

// Pure blue, used for the legal notices, the Save button text, the Ombri retrieve button and the
// Ombri download bar's fill.
const QColor blue(0, 0, 255);

// Sets both WindowText and ButtonText on a copy of the current palette, so one call colours labels
// and buttons alike and every other palette role is kept.
void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

// Starts from a fresh QFont of the family, so the size and weight replace the widget's font
// instead of being merged into it.
void setFont(QWidget* widget, const QString& family, qreal points, bool bold) {
    QFont font(family);
    font.setPointSizeF(points);
    font.setBold(bold);
    widget->setFont(font);
}

// Keeps top alignment so wrapped text grows downward from the rectangle's top edge, and returns
// the label so calls can be nested.
QLabel* centred(QLabel* label) {
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

// The intro text of a panel: a first label beside the panel icon, its
// continuation below across the panel.
void intro(PanelBuilder& b, const QString& firstName, const QString& first, const QString& restName,
           const QString& rest, int firstHeight, int restHeight) {
    // The first label starts at x = 48, right of the 33-pixel icon at x = 8. The second sits
    // directly below it at 8 + firstHeight across the full 281 pixels, so firstHeight 36 puts it
    // at y = 44.
    b.label(firstName, first, QRect(48, 8, 241, firstHeight));
    b.label(restName, rest, QRect(8, 8 + firstHeight, 281, restHeight));
}

// A labelled path box with its folder button on the right.
QLineEdit* pathRow(PanelBuilder& b, const QString& labelName, const QString& caption,
                   const QString& boxName, const QString& buttonName, const QString& chooses,
                   int top) {
    // The label is at top, the box 15 pixels lower and the button one pixel below the box top. For
    // top = 168 the box spans y 183 to 202 and the 19-pixel button y 184 to 202. The box ends
    // before x = 261, so the button at x = 265 sits four pixels to its right. The label becomes
    // the box's buddy.
    QLabel* label = b.label(labelName, caption, QRect(8, top, 200, 14));
    QLineEdit* box = b.textBox(boxName, QRect(8, top + 15, 253, 20), label);
    b.pictureButton(buttonName, QPoint(265, top + 16), chooses);
    return box;
}

// Label above its box, for the tag editors' grids.
QLineEdit* taggedBox(PanelBuilder& b, const QString& labelName, const QString& caption,
                     const QString& boxName, const QRect& box) {
    // The caller gives only the box; its caption is placed 15 pixels above with the same left and
    // width. A box at y = 66 gets its 14-pixel caption at y = 51, and that caption becomes the
    // box's buddy.
    QLabel* label = b.label(labelName, caption, QRect(box.left(), box.top() - 15, box.width(), 14));
    return b.textBox(boxName, box, label);
}

QComboBox* genreBox(PanelBuilder& b, const QString& labelName, const QString& boxName,
                    const QRect& box) {
    // Same caption placement as taggedBox but with a fixed text. The combo lists
    // Genres::boxNames() and starts blank, as PanelBuilder::comboBox sets it up.
    QLabel* label = b.label(labelName, QStringLiteral("Genre:"),
                            QRect(box.left(), box.top() - 15, box.width(), 14));
    return b.comboBox(boxName, Genres::boxNames(), box, label);
}

// The two conversion panels share one layout: intro, source row, target row,
// start button and a progress bar along the bottom edge.
void buildConversion(QWidget* panel, const QStringList& names, const QStringList& texts) {
    // Both lists are read by position. In names, 0 is the icon, 1 the intro, 2 to 4 the source
    // label, box and button, 5 to 7 the target ones, 8 the start button and 9 the progress bar. In
    // texts, 0 is the intro, 1 and 2 the source caption and button purpose, 3 and 4 the same for
    // the target, and 5 the start caption. The lists must hold at least ten and six entries.
    PanelBuilder b(panel);
    b.panelIcon(names[0]);
    // One intro label, 58 pixels high, fills the space beside the icon, so the two path rows start
    // at y = 74 and 116, 42 pixels apart.
    b.label(names[1], texts[0], QRect(48, 8, 241, 58));
    pathRow(b, names[2], texts[1], names[3], names[4], texts[2], 74);
    pathRow(b, names[5], texts[3], names[6], names[7], texts[4], 116);
    b.button(names[8], texts[5], QRect(8, 164, 281, 26));
    // x = 0 with width 297 runs the bar edge to edge along the panel bottom, unlike the 8-pixel
    // margins elsewhere.
    b.progressBar(names[9], QRect(0, 273, 297, 16));
}

} // namespace

namespace Panels {

// The intro split into 36 and 150 pixels puts the continuation at y = 44, ending at 194, above the
// notice at y = 215.
void buildWelcome(QWidget* panel) {
    PanelBuilder b(panel);
    b.panelIcon(QStringLiteral("Image1"));
    intro(b, QStringLiteral("Label2"),
          QStringLiteral("Welcome to Quelta Pro, the one program that brings together all of the"),
          QStringLiteral("Label3"),
          QStringLiteral(
              "functions associated with MP3s.  Like:  Tag Editing,  Playlist creation/editing, "
              "MP3 encoding/decoding, CD ripping & writing, MP3 downloading, and more.  Quelta "
              "Pro has a simple easy to understand interface that even the most novice user can "
              "handle.  Along with Quelta Pro's along-the-way instructions it is a breeze to use "
              "and understand but, it also has to power required by seasoned MP3ers."),
          36, 150);
    QLabel* notice =
        centred(b.label(QStringLiteral("Label4"), legalNotice, QRect(8, 215, 281, 60)));
    setTextColour(notice, blue);
}

void buildMp3File(QWidget* panel) {
    PanelBuilder b(panel);
    b.panelIcon(QStringLiteral("Image2"));
    intro(b, QStringLiteral("Label5"),
          QStringLiteral("In this stage you must choose a MP3 File to open for tag editing.  Just "
                         "click the folder icon below to "),
          QStringLiteral("Label7"),
          QStringLiteral(
              "browse for the MP3 file or just enter the path in the textbox below if you know "
              "it.  After you find the MP3 file you were looking for you MUST click the \"Load "
              "MP3 File\" button.  OR you can drag and drop an MP3 file anywhere on this stage "
              "and it will load it automatically!"),
          40, 110);
    // The path row at 168 leaves its box at y 183 to 202, so the load button follows at y = 214.
    pathRow(b, QStringLiteral("Label6"), QStringLiteral("Path to MP3:"), QStringLiteral("Text1"),
            QStringLiteral("FlatBttn1"), QStringLiteral("Browse for the MP3 file"), 168);
    b.button(QStringLiteral("Command1"), QStringLiteral("Load MP3 File"), QRect(8, 214, 281, 24));
}

void buildBasic(QWidget* panel) {
    PanelBuilder b(panel);
    b.panelIcon(QStringLiteral("Image3"));
    b.label(QStringLiteral("Label8"),
            QStringLiteral("With this function you will be able to alter some of the normal tags "
                           "in a MP3 file."),
            QRect(48, 8, 241, 36));
    // Two columns at x = 8 and 153, each 136 wide with a 9-pixel gap. Rows at y = 66, 111 and 156
    // are 45 pixels apart to leave room for each 14-pixel caption above its box.
    taggedBox(b, QStringLiteral("Label9"), QStringLiteral("Artist/Band Name:"),
              QStringLiteral("Text2"), QRect(8, 66, 136, 20));
    taggedBox(b, QStringLiteral("Label10"), QStringLiteral("Album Title:"), QStringLiteral("Text3"),
              QRect(153, 66, 136, 20));
    taggedBox(b, QStringLiteral("Label11"), QStringLiteral("Song Title:"), QStringLiteral("Text4"),
              QRect(8, 111, 136, 20));
    taggedBox(b, QStringLiteral("Label12"), QStringLiteral("Release Year:"),
              QStringLiteral("Text5"), QRect(153, 111, 136, 20));
    genreBox(b, QStringLiteral("Label30"), QStringLiteral("Combo1"), QRect(8, 156, 136, 21));
    // taggedBox returns the box, so the comment field's limit of 30 characters is set in place.
    taggedBox(b, QStringLiteral("Label13"), QStringLiteral("Comments:"), QStringLiteral("Text6"),
              QRect(153, 156, 136, 20))
        ->setMaxLength(30);
    FlatButton* save =
        b.button(QStringLiteral("Save"), QStringLiteral("Save Changes"), QRect(8, 192, 281, 26));
    // Save is kept as a pointer so it can start disabled, with blue text and a pointing-hand
    // cursor.
    save->setEnabled(false);
    setTextColour(save, blue);
    save->setCursor(Qt::PointingHandCursor);
}

void buildAdvanced(QWidget* panel) {
    PanelBuilder b(panel);
    b.panelIcon(QStringLiteral("Image4"));
    intro(b, QStringLiteral("Label14"),
          QStringLiteral("This section is used to view specific information about the MP3 File "
                         "you have selected but, "),
          QStringLiteral("Label15"),
          QStringLiteral("viewing is all you can do since all of these settings are READ-ONLY."),
          36, 30);
    const char* lines[][2] = {{"Label16", "Copyrighted:"},      {"Label17", "BitRate:"},
                              {"Label18", "Error Protected:"},  {"Label19", "Layer:"},
                              {"Label20", "Sample Frequency:"}, {"Label21", "Stereo:"},
                              {"Label22", "Original:"}};
    // Seven caption rows from y = 84, each 24 pixels lower, so the last one, Original:, lands at y
    // = 228. Only captions are built here, with no value fields beside them.
    int top = 84;
    for (const auto& [name, text] : lines) {
        QLabel* line =
            b.label(QString::fromLatin1(name), QString::fromLatin1(text), QRect(24, top, 265, 16));
        setFont(line, QStringLiteral("Tahoma"), 8.25, true);
        top += 24;
    }
}

void buildAbout(QWidget* panel) {
    PanelBuilder b(panel);
    b.panelIcon(QStringLiteral("Image5"));
    QLabel* quelta =
        b.label(QStringLiteral("Label23"), QStringLiteral("Quelta"), QRect(60, 12, 90, 30));
    setFont(quelta, QStringLiteral("Arial"), 18, true);
    // adjustSize fits the label to its 18-point text, so Pro is placed six pixels past where the
    // text really ends. geometry().right() is the last pixel column, not one past it.
    quelta->adjustSize();
    QLabel* pro = b.label(QStringLiteral("Label24"), QStringLiteral("Pro"),
                          QRect(quelta->geometry().right() + 6, 12, 60, 30));
    setFont(pro, QStringLiteral("Arial"), 18, true);
    setTextColour(pro, QColor(255, 0, 0));
    b.label(QStringLiteral("Label25"), QStringLiteral("Version 1.0b"), QRect(62, 46, 120, 14));
    b.label(QStringLiteral("Label26"),
            QStringLiteral("Copyright \u00a9 1999 Quelta Software. All rights reserved."),
            QRect(8, 84, 281, 14))
        ->setAlignment(Qt::AlignRight | Qt::AlignTop);
    centred(b.label(QStringLiteral("Label27"),
                    QStringLiteral("Written by the Quelta Pro development team"),
                    QRect(8, 116, 281, 14)));
    centred(b.label(QStringLiteral("Label28"), QStringLiteral("Special Thanks to:"),
                    QRect(8, 146, 281, 14)));
    centred(b.label(QStringLiteral("Label45"),
                    QStringLiteral("Everyone who tried the early versions and wrote back"),
                    QRect(8, 162, 281, 14)));
    setTextColour(centred(b.label(QStringLiteral("Label29"), legalNotice, QRect(8, 210, 281, 60))),
                  blue);
}

void buildMulti(QWidget* panel) {
    PanelBuilder b(panel);
    b.panelIcon(QStringLiteral("Image6"));
    intro(b, QStringLiteral("Label31"),
          QStringLiteral("With this dialog you can edit multiple MP3 files at a time.  Just select "
                         "a file using the browse command and it will be added to the"),
          QStringLiteral("Label32"),
          QStringLiteral(" list, then you can browse again and add another one.  All you have to "
                         "do is click on the filename in the list."),
          48, 28);
    // The file list has no caption label, so its accessible name stands in for one.
    b.listBox(QStringLiteral("List1"), QRect(8, 86, 281, 70))
        ->setAccessibleName(QStringLiteral("MP3 files"));
    b.button(QStringLiteral("FlatBttn3"), QStringLiteral("Retrieve MP3 File"),
             QRect(8, 160, 138, 22));
    b.button(QStringLiteral("FlatBttn2"), QStringLiteral("Save Changes"), QRect(151, 160, 138, 22));
    // Three columns 91 wide and 95 apart, leaving a 4-pixel gap, in two rows at y = 203 and 244.
    // The genre combo takes the last cell.
    const int left[] = {8, 103, 198};
    taggedBox(b, QStringLiteral("Label33"), QStringLiteral("Artist:"), QStringLiteral("Text7"),
              QRect(left[0], 203, 91, 20));
    taggedBox(b, QStringLiteral("Label34"), QStringLiteral("Album:"), QStringLiteral("Text8"),
              QRect(left[1], 203, 91, 20));
    taggedBox(b, QStringLiteral("Label36"), QStringLiteral("Song Title:"), QStringLiteral("Text9"),
              QRect(left[2], 203, 91, 20));
    taggedBox(b, QStringLiteral("Label35"), QStringLiteral("Release Year:"),
              QStringLiteral("Text10"), QRect(left[0], 244, 91, 20));
    taggedBox(b, QStringLiteral("Label37"), QStringLiteral("Comments:"), QStringLiteral("Text11"),
              QRect(left[1], 244, 91, 20));
    genreBox(b, QStringLiteral("Label38"), QStringLiteral("Combo2"), QRect(left[2], 244, 91, 21));
}

void buildExport(QWidget* panel) {
    PanelBuilder b(panel);
    b.panelIcon(QStringLiteral("Image7"));
    intro(b, QStringLiteral("Label39"),
          QStringLiteral("You can use this function to export the tags of a MP3 file you select "
                         "to an external text file"),
          QStringLiteral("Label40"),
          QStringLiteral(
              " (*.txt).  Just click the browse icon below to browse for the MP3 file or just "
              "enter the path in the textbox below if you know it.  After you find the MP3 file "
              "you were looking for you click the \"Export Tags\" button to save the tags as a "
              "text file."),
          40, 96);
    // The export path has no caption label, so it gets an accessible name instead.
    QLineEdit* path = b.textBox(QStringLiteral("Text12"), QRect(8, 160, 253, 20));
    path->setAccessibleName(QStringLiteral("Path to MP3"));
    b.pictureButton(QStringLiteral("FlatBttn5"), QPoint(265, 161),
                    QStringLiteral("Browse for the MP3 file to export"));
    b.button(QStringLiteral("FlatBttn6"), QStringLiteral("Export MP3 Tags to Text File"),
             QRect(8, 190, 281, 24));
    // An empty header caption hides the view's header, and the view itself starts hidden.
    b.listView(QStringLiteral("ListView2"), {}, QRect(8, 220, 281, 60))->hide();
}

void buildPlay(QWidget* panel) {
    PanelBuilder b(panel);
    b.panelIcon(QStringLiteral("Image16"));
    b.label(QStringLiteral("Label41"),
            QStringLiteral("You can use this function to create your own playlists for MP3 "
                           "players that support WinAmp compatible playlists or edit existing "
                           "ones."),
            QRect(48, 8, 241, 44));
    b.listView(QStringLiteral("ListView1"), QStringLiteral("Location"), QRect(8, 56, 281, 196))
        ->setAccessibleName(QStringLiteral("Playlist"));
    const char* buttons[][2] = {{"FlatBttn7", "Add File"},
                                {"FlatBttn4", "Clear File"},
                                {"FlatBttn9", "Open"},
                                {"FlatBttn8", "Save"}};
    int left = 8;
    // Four 68-pixel buttons stepping 71 pixels from x = 8 sit at 8, 79, 150 and 221. The last ends
    // at 289, in line with the right margin.
    for (const auto& [name, caption] : buttons) {
        b.button(QString::fromLatin1(name), QString::fromLatin1(caption), QRect(left, 258, 68, 24));
        left += 71;
    }
}

// Reuses buildConversion; the name and text lists follow its positional order.
void buildDec(QWidget* panel) {
    buildConversion(
        panel,
        {"Image18", "Label42", "Label43", "Text13", "FlatBttn11", "Label44", "Text14", "FlatBttn12",
         "FlatBttn10", "ProgressBar1"},
        {"You can use this function to convert your favorite MP3 files to wav files so you may "
         "burn them onto a CD or really do whatever you want with a wav.",
         "MP3 File:", "Browse for the MP3 file to decode",
         "WAV File:", "Choose the WAV file to write", "Convert MP3 file to a WAV file"});
}

// Same layout as buildDec, with its own object names and texts.
void buildEn(QWidget* panel) {
    buildConversion(
        panel,
        {"Image26", "Label61", "Label62", "Text19", "FlatBttn22", "Label63", "Text20", "FlatBttn21",
         "FlatBttn23", "ProgressBar4"},
        {"You can use this function to convert your wav files to the super small high quality MP3 "
         "files with 1:12 compression rate.",
         "WAV File:", "Browse for the WAV file to encode",
         "Save MP3 to:", "Choose the MP3 file to write", "Encode WAV to a MP3 Now"});
}

void buildLinks(QWidget* panel) {
    PanelBuilder b(panel);
    // The tree starts at the panel origin and covers nearly the whole panel, with no icon or
    // intro.
    b.treeView(QStringLiteral("tree"), QRect(0, 0, 294, 285))
        ->setAccessibleName(QStringLiteral("MP3 links"));
}

void buildOmbri(QWidget* panel) {
    PanelBuilder b(panel);
    b.label(QStringLiteral("Label46"), QStringLiteral("Click to retrive list of MP3 files  -->"),
            QRect(8, 11, 180, 14));
    setTextColour(b.button(QStringLiteral("FlatBttn13"), QStringLiteral("Retrieve MP3 List"),
                           QRect(188, 6, 101, 24)),
                  blue);
    b.treeView(QStringLiteral("Ombri1"), QRect(8, 36, 281, 222))
        ->setAccessibleName(QStringLiteral("MP3 catalogue"));
    // The download bar gets a white background and blue fill on a copy of its palette and starts
    // hidden. Label47 beside it starts empty.
    FloatProgressBar* download = b.progressBar(QStringLiteral("dl"), QRect(8, 264, 190, 16));
    QPalette bar = download->palette();
    bar.setColor(QPalette::Base, Qt::white);
    bar.setColor(QPalette::Highlight, blue);
    download->setPalette(bar);
    download->hide();
    b.label(QStringLiteral("Label47"), QString(), QRect(202, 265, 87, 14));
}

void buildRip(QWidget* panel) {
    PanelBuilder b(panel);
    QLabel* tracks =
        b.label(QStringLiteral("Label51"), QStringLiteral("Audio Tracks:"), QRect(8, 6, 136, 14));
    // Extended selection lets several tracks be picked at once; the drive list keeps QListWidget's
    // single selection.
    b.listBox(QStringLiteral("List2"), QRect(8, 22, 136, 110), tracks)
        ->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QLabel* drives = b.label(QStringLiteral("Label52"), QStringLiteral("Audio Drives: "),
                             QRect(153, 6, 136, 14));
    b.listBox(QStringLiteral("List3"), QRect(153, 22, 136, 110), drives);
    QLineEdit* prompt = b.textBox(QStringLiteral("Text16"), QRect(8, 140, 281, 20));
    // The prompt is read-only, so its instruction text cannot be edited by the person using the
    // panel.
    prompt->setReadOnly(true);
    prompt->setText(QStringLiteral("Please selct your audio CD drive from above."));
    prompt->setAccessibleName(QStringLiteral("Chosen drive"));
    b.textBox(QStringLiteral("Text15"), QRect(8, 168, 253, 20))
        ->setAccessibleName(QStringLiteral("WAV file to write"));
    b.pictureButton(QStringLiteral("FlatBttn19"), QPoint(265, 169),
                    QStringLiteral("Choose the WAV file to write"));
    b.button(QStringLiteral("FlatBttn17"), QStringLiteral("Rip"), QRect(8, 198, 138, 24));
    b.button(QStringLiteral("FlatBttn18"), QStringLiteral("Cancel"), QRect(151, 198, 138, 24));
    QLabel* progress = b.label(QStringLiteral("Label50"), QStringLiteral("Ripping Progress:"),
                               QRect(8, 252, 200, 14));
    // The progress bar is created inside the setBuddy call, so it becomes the caption's buddy.
    // Like the conversion bars, it runs edge to edge.
    progress->setBuddy(b.progressBar(QStringLiteral("ProgressBar3"), QRect(0, 270, 297, 16)));
}

void buildCr(QWidget* panel) {
    PanelBuilder b(panel);
    QLabel* drive =
        b.label(QStringLiteral("Label59"), QStringLiteral("Drive:"), QRect(8, 4, 142, 14));
    b.listBox(QStringLiteral("List5"), QRect(8, 19, 142, 32), drive)->setEnabled(false);
    b.label(QStringLiteral("Label58"),
            QStringLiteral("(Tip:  You may also drag & drop files in the box below for writing)"),
            QRect(8, 53, 142, 40));
    QListWidget* files = b.listBox(QStringLiteral("List4"), QRect(8, 94, 142, 106));
    files->setAccessibleName(QStringLiteral("WAV files to write"));
    files->setToolTip(QStringLiteral("drop wave files into this list box"));
    // Only this file list accepts drops, and its tooltip says so.
    files->setAcceptDrops(true);
    b.button(QStringLiteral("FlatBttn20"), QStringLiteral("Browse for WAV File(s)"),
             QRect(8, 204, 142, 22));

    QLineEdit* writer = b.textBox(QStringLiteral("Text18"), QRect(158, 19, 131, 20));
    writer->setReadOnly(true);
    writer->setText(QStringLiteral("Text1"));
    writer->setAccessibleName(QStringLiteral("Chosen writer"));
    b.textBox(QStringLiteral("Text17"), QRect(158, 42, 57, 33))->setText(QStringLiteral("Text2"));
    // Hands the typed writer type to the writer after a manual choice.
    b.button(QStringLiteral("ManualSet"), QStringLiteral("manual set"), QRect(219, 42, 70, 33));
    b.label(QStringLiteral("Label60"), QStringLiteral("Options:"), QRect(158, 82, 131, 14));
    const char* speeds[][2] = {{"Option1", "x 1"}, {"Option2", "x 2"}, {"Option3", "x 4"}};
    // Three speed buttons stacked from y = 98 in 20-pixel steps, at 98, 118 and 138.
    int top = 98;
    for (const auto& [name, text] : speeds) {
        QRadioButton* speed = b.optionButton(QString::fromLatin1(name), QString::fromLatin1(text),
                                             QRect(158, top, 50, 18));
        speed->setToolTip(QStringLiteral("selct write speed ( if possible )"));
        top += 20;
    }
    // Looked up by name after the loop. All three radio buttons share the panel as parent, so Qt's
    // auto-exclusivity leaves x 2 as the only checked one.
    panel->findChild<QRadioButton*>(QStringLiteral("Option2"))->setChecked(true);
    struct Option {
        const char* name;
        const char* text;
        const char* tip;
        bool ticked;
    };
    const Option options[] = {
        {"Check1", "close disc", "after writing track, disc will be closed", false},
        {"Check2", "test mode", "no writing", true},
        {"Check3", "auto eject", "eject disc after writing tracks", true}};
    top = 98;
    // The check boxes reuse top from 98, so each sits beside a speed button in the column at x =
    // 212. Close disc starts cleared; test mode and auto eject start ticked.
    for (const Option& option : options) {
        QCheckBox* box = b.checkBox(QString::fromLatin1(option.name),
                                    QString::fromLatin1(option.text), QRect(212, top, 77, 18));
        box->setToolTip(QString::fromLatin1(option.tip));
        box->setChecked(option.ticked);
        top += 20;
    }

    QGroupBox* status =
        b.frame(QStringLiteral("Frame12"), QStringLiteral("Status"), QRect(8, 230, 180, 57));
    // Controls built through inFrame are children of the group box, so their rectangles are
    // measured from the frame, not the panel.
    PanelBuilder inFrame = b.inside(status);
    const char* lines[][4] = {{"Label57", "writing track:", "Label55", "-"},
                              {"Label56", "percent of track:", "Label54", "-"},
                              {"Label53", "fixating:", "Label49", "-"}};
    // Three caption and value pairs from y = 15 in 13-pixel steps; each value label starts as a
    // dash at x = 108.
    top = 15;
    for (const auto& [name, text, valueName, value] : lines) {
        inFrame.label(QString::fromLatin1(name), QString::fromLatin1(text), QRect(6, top, 100, 13));
        inFrame.label(QString::fromLatin1(valueName), QString::fromLatin1(value),
                      QRect(108, top, 66, 13));
        top += 13;
    }
    // The write button fills the space right of the status frame, with the same top and the same
    // 57-pixel height.
    b.button(QStringLiteral("Command2"), QStringLiteral("WRITE TO CD"), QRect(192, 230, 97, 57));
}

} // namespace Panels
