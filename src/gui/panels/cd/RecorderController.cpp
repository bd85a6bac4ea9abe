/*
 * Drives the CD-recording panel around a shared ACDWRITE: the constructor binds widgets and
 * connects option boxes, writer signals and file-list events, and prepare() then finds a writer,
 * either at once or when devicesListed arrives. Files come from browsing or drops and are ordered
 * with keys; write() hands them over in addTracks() before writeTracks(). Error texts from writer
 * signals overwrite PendingWriteMessage, and only the last one is shown when writeFailed arrives.
 */
#include "gui/panels/cd/RecorderController.h"

#include "core/ComponentError.h"
#include "core/text/DroppedFiles.h"
#include "gui/app/Controls.h"
#include "gui/app/Steps.h"

#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QRadioButton>

namespace {
const QString AppTitle = QStringLiteral("Quelta Pro"); // boxes without a title of their own
constexpr int SpeedFactors[] = {1, 2, 4};
// An index, not a factor: SpeedFactors[1] is 2 and speeds_[1] is the second radio button.
constexpr int StartSpeed = 1; // "x 2"

// A message of the panel's with the reason behind it on a line of its own.
QString withReason(const QString& message, const QString& reason) {
    // An empty reason gives the message alone, with no trailing line break.
    return reason.isEmpty() ? message : message + u'\n' + reason;
}

bool knownType(int type) {
    // The same range manualSet accepts: 1 to 99 are known, while 0, negatives and 100 upward are
    // not.
    return type > 0 && type < 100;
}
} // namespace

RecorderController::RecorderController(PanelContext& context, ACDWRITE& writer,
                                       std::function<void()> endProgram)
    : context_(context), writer_(writer), endProgram_(std::move(endProgram)),
      writers_(context.control<QListWidget>(QStringLiteral("List5"))),
      files_(context.control<QListWidget>(QStringLiteral("List4"))),
      writerName_(context.control<QLineEdit>(QStringLiteral("Text18"))),
      writerType_(context.control<QLineEdit>(QStringLiteral("Text17"))),
      trackLine_(context.control<QLabel>(QStringLiteral("Label55"))),
      percentLine_(context.control<QLabel>(QStringLiteral("Label54"))),
      fixatingLine_(context.control<QLabel>(QStringLiteral("Label49"))),
      writeButton_(context.control<FlatButton>(QStringLiteral("Command2"))) {
    // connectOptions pairs boxes with setters by index, so these three names must stay in the
    // order of the setters there.
    for (const char* name : {"Check1", "Check2", "Check3"})
        checks_ << context.control<QCheckBox>(QString::fromLatin1(name));
    for (const char* name : {"Option1", "Option2", "Option3"})
        speeds_ << context.control<QRadioButton>(QString::fromLatin1(name));
    connectOptions();
    connectWriter();
    connect(writers_, &QListWidget::itemClicked, this, &RecorderController::chooseWriterManually);
    connect(context.control<FlatButton>(QStringLiteral("ManualSet")), &QPushButton::clicked, this,
            &RecorderController::manualSet);
    connect(writerType_, &QLineEdit::returnPressed, this, &RecorderController::manualSet);
    connect(context.control<FlatButton>(QStringLiteral("FlatBttn20")), &QPushButton::clicked, this,
            &RecorderController::browse);
    connect(writeButton_, &QPushButton::clicked, this, &RecorderController::write);
    // Keys reach the list widget and drops reach its viewport, which is how eventFilter tells them
    // apart.
    files_->installEventFilter(this);
    files_->viewport()->installEventFilter(this);
}

void RecorderController::connectOptions() {
    // Same order as checks_: close disc, test mode, auto eject; checks_ must not hold more than
    // these three.
    const std::function<void(bool)> setters[] = {[this](bool on) { writer_.setCloseDisc(on); },
                                                 [this](bool on) { writer_.setTestMode(on); },
                                                 [this](bool on) { writer_.setAutoEject(on); }};
    for (int i = 0; i < checks_.size(); ++i)
        connect(checks_[i], &QCheckBox::clicked, this, setters[i]);
    // Each button's lambda keeps its own factor, so speeds_ must not hold more buttons than
    // SpeedFactors has entries.
    for (int i = 0; i < speeds_.size(); ++i)
        connect(speeds_[i], &QRadioButton::clicked, this,
                [this, factor = SpeedFactors[i]] { writer_.setWriteSpeed(factor); });
}

void RecorderController::connectWriter() {
    connect(&writer_, &ACDWRITE::devicesListed, this, &RecorderController::listWriters);
    connect(&writer_, &ACDWRITE::trackStarted, this, [this](int track) {
        // tracksWriting_ is set by write() before the write starts, giving for example "2 of 5".
        trackLine_->setText(QStringLiteral("%1 of %2").arg(track).arg(tracksWriting_));
    });
    connect(&writer_, &ACDWRITE::trackPercent, this,
            [this](int percent) { percentLine_->setText(QStringLiteral("%1%").arg(percent)); });
    connect(&writer_, &ACDWRITE::fixating, this,
            [this] { fixatingLine_->setText(QStringLiteral("True")); });
    // The lambdas below hold the window state by reference, so it must outlive this controller.
    WindowState& state = context_.state;
    // Each of these signals only overwrites PendingWriteMessage; the last text before writeFailed
    // is what the user sees.
    connect(&writer_, &ACDWRITE::notReady, this, [&state](const QString& reason) {
        state.PendingWriteMessage =
            withReason(QStringLiteral("CD writer open or not ready."), reason);
    });
    connect(&writer_, &ACDWRITE::errorText, this,
            [&state](int, const QString& text) { state.PendingWriteMessage = text; });
    connect(&writer_, &ACDWRITE::errorDetail, this,
            [&state](int, const QString& text) { state.PendingWriteMessage = text; });
    // If no error signal came during the write, the text shown is the default set in write().
    connect(&writer_, &ACDWRITE::writeFailed, this, [this] {
        writeEnded();
        showPlain(context_.state.PendingWriteMessage);
    });
    connect(
        &writer_, &ACDWRITE::writeCompleted, this, [this](bool simulated, const QString& written) {
            writeEnded();
            QString text = simulated ? QStringLiteral("Test write completed: nothing was written")
                                     : QStringLiteral("Writing completed");
            // An empty path adds no image line; otherwise the path is shown with the platform's
            // separators.
            if (!written.isEmpty())
                text += QStringLiteral("\nDisc image: ") + QDir::toNativeSeparators(written);
            context_.messages.show(AppTitle, text, MessageIcon::Information);
        });
}

void RecorderController::prepare() {
    // A failure to set the preset is swallowed, so the writer search still runs.
    guarded([this] { writer_.setPresetValue(120); });
    initWriter();
}

void RecorderController::initWriter() {
    writerName_->clear();
    writerName_->setToolTip({});
    // Any nonzero result ends the program through endProgram_ and skips the search.
    if (writer_.initAspi() != 0) {
        showPlain(QStringLiteral("Can´t initialize ASPI ! Abort."));
        endProgram_();
        return;
    }
    // While the writer still lists devices, the list and WRITE TO CD stay disabled until
    // devicesListed calls listWriters.
    if (writer_.listing()) { // the list comes with devicesListed
        writers_->setEnabled(false);
        writeButton_->setEnabled(false);
        writerName_->setPlaceholderText(QStringLiteral("Looking for CD writers..."));
    } else {
        listWriters();
    }
    // Runs on both paths, so the start options are set even before the device list arrives.
    applyStartOptions();
}

void RecorderController::listWriters() {
    writerName_->setPlaceholderText({});
    // This also runs from devicesListed, so the button only returns when no write is running.
    writeButton_->setEnabled(!writer_.writing());
    const int count = writer_.deviceCount();
    // Rows are appended, so row i matches device i only if the list was emptied first, as
    // navigation and addTracks do.
    for (int i = 0; i < count; ++i) {
        writers_->addItem(writer_.deviceName(i));
        writers_->item(writers_->count() - 1)->setToolTip(writer_.deviceNote(i));
    }
    searchWriter();
    // With a choice to make the list stays open: a burner found first must
    // not hide the image recorder or a second burner.
    writers_->setEnabled(count > 1);
    // Empty means searchWriter found no known type: the list opens whatever the count and the user
    // must pick.
    if (writerName_->text().isEmpty()) {
        writers_->setEnabled(true);
        showPlain(QStringLiteral(
            "Please select your CD writer in the top list box left with a double click."));
    }
}

// The first device of a type the writer can drive becomes the writer.
void RecorderController::searchWriter() {
    const int count = writer_.deviceCount();
    for (int i = 0; i < count; ++i) {
        // writerType reports the selected device, so selection comes first; if none is known, the
        // last device stays selected.
        writer_.selectDevice(i);
        const int type = writer_.writerType();
        if (knownType(type)) {
            takeWriter(i, type);
            return;
        }
    }
}

void RecorderController::takeWriter(int index, int type) {
    // The device index doubles as the list row, which holds when listWriters built the list.
    writer_.setWriterType(type);
    writerName_->setText(writer_.deviceName(index));
    writerName_->setToolTip(writer_.deviceNote(index));
    writerType_->setText(QString::number(type));
    writers_->setCurrentRow(index);
}

// The writer gets the start options again, and the boxes show them, so that
// what the panel shows is what the writer will do.
void RecorderController::applyStartOptions() {
    // Writer and boxes must agree by index: close disc off, test mode on, auto eject on, speed x
    // 2.
    writer_.setAutoEject(true);
    writer_.setCloseDisc(false);
    writer_.setTestMode(true);
    writer_.setWriteSpeed(SpeedFactors[StartSpeed]);
    checks_[0]->setChecked(false);
    checks_[1]->setChecked(true);
    checks_[2]->setChecked(true);
    speeds_[StartSpeed]->setChecked(true);
}

// A writer of a known type is taken as it is; for any other the user is
// asked for its type.
void RecorderController::chooseWriterManually() {
    const int count = writers_->count();
    // Each selected row is handled in turn; with several, the last one's name stays in the box.
    for (int row = 0; row < count; ++row) {
        if (!writers_->item(row)->isSelected())
            continue;
        writer_.selectDevice(row);
        if (const int type = writer_.writerType(); knownType(type)) {
            takeWriter(row, type);
            continue;
        }
        // Unknown type: only the name is shown, and this device stays selected until manualSet
        // gives it a type.
        writerName_->setText(writers_->item(row)->text());
        writerName_->setToolTip({});
        writers_->setEnabled(count > 1);
        writerType_->setEnabled(true);
        showPlain(QStringLiteral("Please insert your writer type and then press \"manual set\"."));
    }
}

void RecorderController::manualSet() {
    reportingFailure(
        context_.messages,
        [this] {
            bool number = false;
            // Spaces around the number are ignored; "12a", an empty box or 0 throw, which
            // reportingFailure shows as a warning.
            const int type = writerType_->text().trimmed().toInt(&number);
            if (!number || type < 1 || type > 99)
                throw ComponentError(QStringLiteral("The writer type must be a number from 1 to "
                                                    "99; \"%1\" is not one.")
                                         .arg(writerType_->text()));
            writer_.setWriterType(type);
        },
        MessageIcon::Warning);
}

void RecorderController::browse() {
    if (const auto path = context_.dialogs[QStringLiteral("CDR")].show())
        files_->addItem(*path);
}

// Keys on the file list, and drops on it. A drop is handled after the window
// system's drop has ended, so that a message box does not hold up the
// program the files came from.
bool RecorderController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == files_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        return handleKey(key->key(), key->modifiers());
    }
    const QEvent::Type type = event->type();
    // Anything but a drag or drop on the viewport goes on to the base filter.
    if (watched != files_->viewport() ||
        (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
        return QObject::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    const QStringList paths = droppedFiles(*drop->mimeData());
    // Ignoring refuses the drag, while returning true still keeps the event from the list.
    if (paths.isEmpty()) {
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    // DragEnter and DragMove only accept; on Drop alone the paths are copied into the queued call.
    if (type == QEvent::Drop)
        QMetaObject::invokeMethod(
            this, [this, paths] { dropFiles(paths); }, Qt::QueuedConnection);
    return true;
}

void RecorderController::dropFiles(const QStringList& paths) {
    // Only the first path is checked, case-sensitively: a.wav with b.mp3 adds both, while A.WAV is
    // refused.
    if (!paths.first().endsWith(QLatin1String(".wav"))) {
        context_.messages.show(QStringLiteral("ERROR"),
                               QStringLiteral("This file is not a valid wav file"),
                               MessageIcon::Information);
        return;
    }
    // Of 130 dropped paths the first 100 are added and the message reports 100 of 130.
    files_->addItems(paths.mid(0, MaxDroppedFiles));
    if (paths.size() > MaxDroppedFiles)
        showPlain(QStringLiteral("At most %1 files are added at once: the first %1 of the %2 "
                                 "dropped files were added.")
                      .arg(MaxDroppedFiles)
                      .arg(paths.size()));
}

// Delete (or the keypad's decimal key) removes the selected row; Shift with
// Up or Down moves it, and it stays selected. Returns whether the key was used.
bool RecorderController::handleKey(int key, Qt::KeyboardModifiers modifiers) {
    // -1 stands for no selection; only the first selected item counts.
    const int row =
        files_->selectedItems().isEmpty() ? -1 : files_->row(files_->selectedItems()[0]);
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // Delete keys are used up even with nothing selected.
    if (key == Qt::Key_Delete || (keypad && (key == Qt::Key_Period || key == Qt::Key_Comma))) {
        if (row >= 0)
            delete files_->takeItem(row);
        return true;
    }
    // Shift must be the only modifier apart from the keypad flag, so Ctrl+Shift+Up goes on to the
    // list.
    if ((modifiers & ~Qt::KeypadModifier) != Qt::ShiftModifier ||
        (key != Qt::Key_Up && key != Qt::Key_Down))
        return false;
    const int to = key == Qt::Key_Up ? row - 1 : row + 1;
    // Shift+Up on row 0 gives -1 and moves nothing, yet the key still counts as used.
    if (row >= 0 && to >= 0 && to < files_->count())
        moveRow(row, to);
    return true;
}

void RecorderController::moveRow(int from, int to) {
    // takeItem gives the item up and insertItem takes it back, so it is neither lost nor deleted.
    QListWidgetItem* item = files_->takeItem(from);
    files_->insertItem(to, item);
    files_->setCurrentItem(item);
    item->setSelected(true);
}

void RecorderController::write() {
    if (files_->count() == 0) {
        context_.messages.show(
            QStringLiteral("ERROR"),
            QStringLiteral(
                "Please drag´n´drop some 44Khz/16bit/stereo wave files into the listbox"),
            MessageIcon::Error);
        return;
    }
    // A refused file has already been shown and the writer set up again by addTracks.
    if (!addTracks())
        return;
    // Set after addTracks, which clears it per file, so each write starts from this default.
    context_.state.PendingWriteMessage =
        QStringLiteral("can´t handle CDwriter or unuseable media.");
    for (QLabel* line : {trackLine_, percentLine_, fixatingLine_})
        line->setText(QStringLiteral("-"));
    tracksWriting_ = files_->count();
    writeButton_->setEnabled(false);
    // A nonzero start result re-enables the button at once and shows the failure.
    if (writer_.writeTracks() != 0) {
        writeEnded();
        showPlain(QStringLiteral("ERROR - Can´t write audio track(s) !"));
    }
}

// Hands every row to the writer, after the tracks of any earlier write are
// dropped. At the first refused file the writer is set up afresh.
bool RecorderController::addTracks() {
    // Drops tracks left from an earlier write, so rows are not queued twice.
    writer_.resetWriter();
    for (int row = 0; row < files_->count(); ++row) {
        const QString path = files_->item(row)->text();
        // Cleared per file so the shown reason belongs to this file, not an earlier one.
        context_.state.PendingWriteMessage.clear(); // the writer's reason comes as ErrorText
        if (writer_.addTrack(path, false) == 0)
            continue;
        showPlain(
            withReason(path + QStringLiteral(" is not a valit wave file ( 44khz,16bit,stereo )"),
                       context_.state.PendingWriteMessage));
        files_->setCurrentRow(row);
        writer_.resetWriter();
        writers_->clear();
        writerName_->clear();
        // The search starts over into the emptied list and restores the start options, so options
        // the user changed are set back.
        initWriter();
        return false;
    }
    return true;
}

void RecorderController::writeEnded() {
    writeButton_->setEnabled(true);
}

void RecorderController::showPlain(const QString& text) {
    // Titled with the application name and without an icon, unlike the ERROR boxes.
    context_.messages.show(AppTitle, text, MessageIcon::None);
}
