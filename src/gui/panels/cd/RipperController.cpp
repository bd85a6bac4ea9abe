/*
 * Drives the CD-reading panel around a shared ACD: clicking a drive has the reader count its
 * tracks, answered by tracksCounted, and rip() walks the selected rows one at a time, each read
 * started by ripNext and ended by ripDone, whose handler starts the next until finishRun shows a
 * summary. The flags reading_ and counting_ both make updateControls lock the drive list and rip
 * button. CUE sheets dropped on the drive list become disc images and the drive list is rebuilt.
 */
#include "gui/panels/cd/RipperController.h"

#include "core/cd/TrackFileNames.h"
#include "core/text/DroppedFiles.h"
#include "gui/app/Controls.h"
#include "gui/app/Steps.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>

namespace {
const QString ApplicationTitle = QStringLiteral("Quelta Pro");

QStringList droppedCueSheets(const QDropEvent& event) {
    QStringList cues = droppedFiles(*event.mimeData());
    // Keeps paths ending in .cue in any letter case: a.CUE stays, a.bin goes.
    cues.removeIf([](const QString& path) {
        return !path.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive);
    });
    return cues;
}
} // namespace

RipperController::RipperController(PanelContext& context, ACD& reader,
                                   std::function<void()> endProgram)
    : context_(context), reader_(reader), endProgram_(std::move(endProgram)),
      tracks_(context.control<QListWidget>(QStringLiteral("List2"))),
      drives_(context.control<QListWidget>(QStringLiteral("List3"))),
      prompt_(context.control<QLineEdit>(QStringLiteral("Text16"))),
      output_(context.control<QLineEdit>(QStringLiteral("Text15"))),
      ripButton_(context.control<FlatButton>(QStringLiteral("FlatBttn17"))),
      bar_(context.control<FloatProgressBar>(QStringLiteral("ProgressBar3"))) {
    connect(drives_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { listTracks(drives_->row(item)); });
    connect(output_, &QLineEdit::textChanged, this, &RipperController::outputEdited);
    connect(context.control<FlatButton>(QStringLiteral("FlatBttn19")), &QPushButton::clicked, this,
            &RipperController::browse);
    connect(ripButton_, &QPushButton::clicked, this, &RipperController::rip);
    connect(context.control<FlatButton>(QStringLiteral("FlatBttn18")), &QPushButton::clicked, this,
            &RipperController::cancel);
    connect(&reader_, &ACD::ripProgress, this, &RipperController::showProgress);
    connect(&reader_, &ACD::ripDone, this, &RipperController::trackDone);
    connect(&reader_, &ACD::tracksCounted, this, &RipperController::showTracks);
    drives_->viewport()->setAcceptDrops(true);
    drives_->viewport()->installEventFilter(this);
}

void RipperController::initRipper() {
    // A nonzero result ends the program before any drive is listed.
    if (reader_.initAspi() != 0) {
        context_.messages.show(
            ApplicationTitle,
            QStringLiteral(
                "Can\u00b4t initialize ASPI ! Please use a newer version of ASPI. Program abort!"),
            MessageIcon::None);
        endProgram_();
        return;
    }
    prompt_->setText(QStringLiteral("Please selct your audio CD drive from above."));
    listDrives();
    // Drive numbers start at 1; each init makes drive 1 current whatever was listed before.
    reader_.selectDrive(1);
}

void RipperController::listDrives() {
    drives_->clear();
    const int count = reader_.driveCount();
    // Row r holds drive r + 1, which listTracks relies on.
    for (int drive = 1; drive <= count; ++drive)
        drives_->addItem(reader_.driveName(drive));
}

void RipperController::listTracks(int row) {
    const int drive = row + 1;
    reader_.selectDrive(drive);
    // Number and name are both kept, so selectListedDrive can find the drive again after a
    // relisting.
    listedDrive_ = drive;
    listedDriveName_ = reader_.driveName(drive);
    tracks_->clear();
    // A drive can take seconds to spin up: the count runs on a worker, and
    // nothing that would use the drive can be clicked meanwhile.
    counting_ = true;
    prompt_->setText(QStringLiteral("Reading the table of contents: %1").arg(listedDriveName_));
    updateControls();
    reader_.countTracks();
}

void RipperController::showTracks(int count, const QString& failure) {
    counting_ = false;
    prompt_->setText(listedDriveName_);
    updateControls();
    // A failure is shown, yet any count given still fills the list.
    if (!failure.isEmpty())
        context_.messages.show(QStringLiteral("ERROR"), failure, MessageIcon::Error);
    for (int track = 1; track <= count; ++track)
        tracks_->addItem(QStringLiteral("Track %1").arg(track, 2, 10, QLatin1Char('0')));
}

void RipperController::browse() {
    if (const auto path = context_.dialogs[QStringLiteral("ripdir")].show())
        output_->setText(*path);
}

void RipperController::outputEdited() {
    // Once edited, an empty box turns rip off; before any edit an empty box leaves it on.
    outputChanged_ = true;
    updateControls();
}

void RipperController::rip() {
    const int selected = static_cast<int>(tracks_->selectedItems().size());
    if (selected == 0) {
        context_.messages.show(QStringLiteral("ERROR"),
                               QStringLiteral("Please select a track to rip"),
                               MessageIcon::Information);
        return;
    }
    // The row count is fixed at the start, so rows added during the run are not read.
    rowCount_ = tracks_->count();
    nextRow_ = 0;
    // Several selected tracks give one numbered file each; a single track uses the box text as is.
    oneFilePerTrack_ = selected > 1;
    cancelled_ = false;
    written_.clear();
    setReading(true);
    ripNext();
}

// Starts the read of the next selected row; its end, even that of a read
// refused at once, comes as ripDone and leads to the one after.
void RipperController::ripNext() {
    while (nextRow_ < rowCount_) {
        // Advanced before the read starts, so the next ripNext resumes after this row.
        const int row = nextRow_++;
        const QListWidgetItem* item = tracks_->item(row);
        if (!item || !item->isSelected())
            continue;
        context_.state.RipFinished = false;
        selectListedDrive();
        currentTrack_ = row + 1;
        // Reset per track; only a progress of 1000 marks it as written.
        currentComplete_ = false;
        reader_.ripTrack(currentTrack_, outputFor(currentTrack_));
        return;
    }
    finishRun();
}

void RipperController::finishRun() {
    bar_->setFloatValue(0);
    setReading(false);
    context_.messages.show(QStringLiteral("Task Finished"), runSummary(), MessageIcon::Information);
}

// Cancel ends the whole run: the track being read and every one after it.
void RipperController::cancel() {
    if (!reading_)
        return;
    cancelled_ = true;
    // The run ends when ripDone reaches trackDone, which sees cancelled_ and finishes instead of
    // going on.
    reader_.cancelRip();
}

QString RipperController::runSummary() const {
    if (!cancelled_)
        return QStringLiteral("Ripping of track(s) has been completed");
    QStringList numbers;
    // Only fully read tracks are named: written_ holding 3 and 5 gives "03, 05".
    for (int track : written_)
        numbers << QStringLiteral("%1").arg(track, 2, 10, QLatin1Char('0'));
    return QStringLiteral("Ripping of track(s) has been cancelled\n") +
           (numbers.isEmpty() ? QStringLiteral("No track was written.")
                              : QStringLiteral("Track(s) written: %1; the rest were cancelled.")
                                    .arg(numbers.join(QStringLiteral(", "))));
}

void RipperController::trackDone(const QString& failure) {
    // A ripDone outside a run is dropped.
    if (!reading_)
        return;
    context_.state.RipFinished = true;
    // A failed track is reported and not counted; a good one counts only if its progress reached
    // 1000.
    if (!failure.isEmpty())
        context_.messages.show(ApplicationTitle,
                               QStringLiteral("Error: can not read track!\n") + failure,
                               MessageIcon::None);
    else if (currentComplete_)
        written_ << currentTrack_;
    if (cancelled_)
        finishRun();
    else
        ripNext();
}

void RipperController::showProgress(int thousandths) {
    currentComplete_ = thousandths == 1000; // sent only once the WAV carries its name
    // 500 thousandths on a bar with maximum 200 sets 100.
    bar_->setFloatValue(static_cast<float>(bar_->maximum() / 1000.0 * thousandths));
}

void RipperController::setReading(bool reading) {
    reading_ = reading;
    updateControls();
}

void RipperController::updateControls() {
    const bool busy = reading_ || counting_;
    drives_->setEnabled(!busy);
    ripButton_->setEnabled(!busy && (!outputChanged_ || !output_->text().isEmpty()));
}

// Every showing of the panel lists the drives anew and makes drive 1 current
// while the track list stays: a read goes to the drive whose tracks are listed.
void RipperController::selectListedDrive() {
    int drive = listedDrive_;
    // The stored number is kept if it still has the stored name; otherwise the first drive with
    // that name is taken.
    if (reader_.driveName(drive) != listedDriveName_) {
        drive = 0;
        for (int n = 1; n <= reader_.driveCount() && drive == 0; ++n)
            if (reader_.driveName(n) == listedDriveName_)
                drive = n;
    }
    reader_.selectDrive(drive); // a drive gone meanwhile leaves none, and the read is refused
}

// Several tracks go to several files; an empty box stays empty, for the
// reader to refuse.
QString RipperController::outputFor(int track) const {
    const QString path = output_->text();
    // With two tracks selected, track 3 goes to numberedTrackFile of the box path.
    return oneFilePerTrack_ && !path.isEmpty() ? numberedTrackFile(path, track) : path;
}

// CUE sheets dropped on the drive list become drives for the rest of the run.
bool RipperController::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched != drives_->viewport() ||
        (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
        return QObject::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    const QStringList cues = droppedCueSheets(*drop);
    if (cues.isEmpty()) {
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    if (type == QEvent::Drop) // after the drop has ended, so that a message holds up nobody
        QMetaObject::invokeMethod(
            this, [this, cues] { addImages(cues); }, Qt::QueuedConnection);
    return true;
}

void RipperController::addImages(const QStringList& cues) {
    // Each sheet is added on its own, so a bad one is reported and the rest still go in; the list
    // is rebuilt once after all.
    for (const QString& cue : cues)
        reportingFailure(context_.messages, [&] { reader_.addDiscImage(cue); });
    listDrives();
}
